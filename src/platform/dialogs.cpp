/*
 * Turns a DialogRequest into argument vectors for zenity and kdialog, and turns their printed
 * output back into paths. Both builders send each filter through patterns_of for its globs and
 * filter_name for its label, then join the two in the order their program expects. Nothing here
 * starts a program or keeps state, so results depend on the arguments alone. The parser needs the
 * same DialogKind the arguments were built from, because it decides whether more than one line
 * counts.
 */
#include "platform/dialogs.h"

namespace orvel {

// Only ASCII letters become a two-character class; digits and other bytes are copied and match
// only as written, so "7z" gives "*.7[zZ]".
std::string case_insensitive_pattern(std::string_view extension) {
  if (extension == "*") return "*";
  std::string out = "*.";
  for (char c : extension) {
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    if (!upper && !lower) {
      // Glob characters in an extension would change what the pattern matches.
      if (c == '[' || c == ']' || c == '*' || c == '?' || c == '\\') {
        // A class of one character matches just that character, so "a*b" ends up as
        // "*.[aA][*][bB]".
        out += '[';
        out += c;
        out += ']';
      } else {
        out += c;
      }
      continue;
    }
    const char lo = upper ? static_cast<char>(c - 'A' + 'a') : c;
    const char up = lower ? static_cast<char>(c - 'a' + 'A') : c;
    out += '[';
    out += lo;
    out += up;
    out += ']';
  }
  return out;
}

namespace {

std::string patterns_of(const FileFilter& filter) {
  std::string out;
  for (const std::string& ext : filter.extensions) {
    if (!out.empty()) out += ' ';
    out += case_insensitive_pattern(ext);
  }
  return out;
}

// '|' separates the name from the patterns in both programs' filter syntax.
std::string filter_name(const std::string& name) {
  std::string out = name;
  // The newline has to go as well, because kdialog_arguments puts one between filters.
  for (char& c : out)
    if (c == '|' || c == '\n') c = ' ';
  return out;
}

}  // namespace

std::vector<std::string> zenity_arguments(const DialogRequest& request) {
  std::vector<std::string> args = {"--file-selection"};
  if (!request.title.empty()) args.push_back("--title=" + request.title);
  switch (request.kind) {
    case DialogKind::OpenFile:
      break;
    case DialogKind::OpenFiles:
      args.push_back("--multiple");
      break;
    case DialogKind::PickFolder:
      args.push_back("--directory");
      break;
    case DialogKind::SaveFile:
      args.push_back("--save");
      args.push_back("--confirm-overwrite");
      // A bare name only fills in the name field; the dialog keeps its own folder.
      if (!request.proposed_name.empty()) args.push_back("--filename=" + request.proposed_name);
      break;
  }
  // One path per line: '|', zenity's own separator, may occur in file names.
  args.push_back("--separator=\n");
  // Here the name comes before the patterns, the reverse of kdialog's order.
  if (request.kind != DialogKind::PickFolder)
    for (const FileFilter& f : request.filters)
      args.push_back("--file-filter=" + filter_name(f.name) + " | " + patterns_of(f));
  return args;
}

std::vector<std::string> kdialog_arguments(const DialogRequest& request) {
  std::vector<std::string> args;
  if (!request.title.empty()) {
    args.push_back("--title");
    args.push_back(request.title);
  }
  std::string filter;
  for (const FileFilter& f : request.filters) {
    if (!filter.empty()) filter += '\n';
    filter += patterns_of(f) + "|" + filter_name(f.name);
  }
  switch (request.kind) {
    case DialogKind::OpenFile:
    case DialogKind::OpenFiles:
      args.push_back("--getopenfilename");
      // The empty argument fills the start folder's position, so that the filter stays the second
      // value.
      args.push_back("");
      args.push_back(filter);
      if (request.kind == DialogKind::OpenFiles) {
        args.push_back("--multiple");
        // Puts each path on its own line, which is what parse_dialog_output splits on.
        args.push_back("--separate-output");
      }
      break;
    case DialogKind::PickFolder:
      args.push_back("--getexistingdirectory");
      args.push_back("");
      break;
    case DialogKind::SaveFile:
      args.push_back("--getsavefilename");
      args.push_back(request.proposed_name);
      args.push_back(filter);
      break;
  }
  return args;
}

// Leading empty lines do not use up the single result: "\n/a\n/b\n" gives "/a" for OpenFile and
// both paths for OpenFiles.
std::vector<std::filesystem::path> parse_dialog_output(std::string_view output, DialogKind kind) {
  std::vector<std::filesystem::path> out;
  while (!output.empty()) {
    size_t nl = output.find('\n');
    std::string_view line = output.substr(0, nl);
    if (!line.empty()) {
      out.emplace_back(std::string(line));
      if (kind != DialogKind::OpenFiles) break;
    }
    // The last line may lack its newline; it has been taken by now, and nl + 1 would wrap to 0 and
    // loop forever.
    if (nl == std::string_view::npos) break;
    output.remove_prefix(nl + 1);
  }
  return out;
}

}  // namespace orvel
