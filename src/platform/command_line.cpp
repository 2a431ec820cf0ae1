#include "platform/command_line.h"

namespace orvel {

std::string quote_windows_argument(std::string_view arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string_view::npos)
    return std::string(arg);
  std::string out = "\"";
  size_t backslashes = 0;
  for (char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Each backslash before a quote is doubled, and the quote itself escaped.
      out.append(backslashes * 2 + 1, '\\');
      out += '"';
    } else {
      out.append(backslashes, '\\');
      out += c;
    }
    backslashes = 0;
  }
  // Backslashes before the closing quote would escape it.
  out.append(backslashes * 2, '\\');
  out += '"';
  return out;
}

std::string windows_command_line(std::string_view program, const std::vector<std::string>& args) {
  std::string out = "\"";
  out += program;
  out += '"';
  for (const std::string& a : args) {
    out += ' ';
    out += quote_windows_argument(a);
  }
  return out;
}

bool is_batch_file(std::string_view program) {
  if (program.size() < 4) return false;
  std::string ext(program.substr(program.size() - 4));
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext == ".bat" || ext == ".cmd";
}

namespace {

std::string quote_for_cmd(std::string_view arg) {
  const bool bare =
      !arg.empty() && arg.find_first_of(" \t\"&|<>^%!(),;=") == std::string_view::npos;
  if (bare) return std::string(arg);
  std::string out = "\"";
  for (char c : arg) {
    if (c == '"') {
      out += "\"\"";
    } else if (c == '%') {
      // cmd.exe expands %name% even in quotes; "%%cd:~,%" comes out as a single %: the empty
      // slice of %cd% follows the first %.
      out += "%%cd:~,%";
    } else {
      out += c;
    }
  }
  out += '"';
  return out;
}

}  // namespace

std::expected<std::string, std::string> batch_command_line(std::string_view script,
                                                           const std::vector<std::string>& args) {
  std::string out = "\"";
  out += quote_for_cmd(script);
  for (const std::string& a : args) {
    if (a.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos)
      return std::unexpected("an argument for a batch file holds a line break or a NUL");
    out += ' ';
    out += quote_for_cmd(a);
  }
  out += '"';
  return out;
}

}  // namespace orvel
