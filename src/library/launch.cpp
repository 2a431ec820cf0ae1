#include "library/launch.h"

#include <memory>
#include <system_error>
#include <thread>

#include "core/text.h"
#include "library/emulators.h"
#include "library/opsupport.h"

namespace orvel {

namespace fs = std::filesystem;

std::vector<std::string> split_argument_template(std::string_view tmpl) {
  // Blank, tab and quote are ASCII, so working on the UTF-8 bytes is working on characters.
  std::vector<std::string> out;
  std::string cur;
  bool quoting = false;
  for (char c : tmpl) {
    if (c == ' ' || c == '\t') {
      if (quoting) {
        cur += c;
      } else if (!cur.empty()) {
        out.push_back(std::move(cur));
        cur.clear();
      }
    } else if (c == '"') {
      quoting = !quoting;
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(std::move(cur));
  return out;
}

std::vector<std::string> emulator_arguments(std::string_view tmpl, std::string_view rom) {
  static constexpr std::string_view placeholder = "{rom}";
  std::vector<std::string> args = split_argument_template(tmpl);
  bool used = false;
  for (std::string& a : args) {
    if (a.find(placeholder) == std::string::npos) continue;
    used = true;
    std::string r;
    size_t pos = 0;
    for (size_t hit; (hit = a.find(placeholder, pos)) != std::string::npos;
         pos = hit + placeholder.size()) {
      r.append(a, pos, hit - pos);
      r.append(rom);
    }
    r.append(a, pos);
    a = std::move(r);
  }
  if (!used) args.emplace_back(rom);
  return args;
}

namespace {

std::string missing_text() {
  return tr("Die verknüpfte Emulator-Datei fehlt.", "The linked emulator file is missing.");
}

}  // namespace

Result<void> start_emulator_alone(const fs::path& data_dir, std::string_view stored_path) {
  fs::path program = resolve_data_path(data_dir, stored_path);
  if (!is_existing_regular_file(program)) return fail(missing_text());
  return spawn_emulator(program, {}, std::nullopt);
}

Result<void> check_emulator_program(const fs::path& data_dir, const Emulator& emulator) {
  if (!is_existing_regular_file(resolve_data_path(data_dir, emulator.path)))
    return fail(missing_text());
  return {};
}

Result<void> launch_emulator(const fs::path& data_dir, const Emulator& emulator,
                             const fs::path& rom, const std::optional<fs::path>& temp_file) {
  if (auto ready = check_emulator_program(data_dir, emulator); !ready) return ready;
  fs::path program = resolve_data_path(data_dir, emulator.path);
  // The emulator runs in its own folder: a relative ROM path would name another file there.
  std::error_code ec;
  fs::path absolute_rom = fs::absolute(rom, ec);
  if (ec) absolute_rom = rom;
  return spawn_emulator(program, emulator_arguments(emulator.args, ops::path_text(absolute_rom)),
                        temp_file);
}

Result<void> spawn_emulator(const fs::path& program, const std::vector<std::string>& args,
                            const std::optional<fs::path>& temp_file) {
  // The child changes into the program's folder before it starts the program, so a relative
  // program path would be looked up from there: make it absolute first.
  std::error_code ec;
  fs::path exe = fs::absolute(program, ec);
  if (ec) exe = program;
  std::optional<fs::path> folder;
  if (exe.has_parent_path()) folder = exe.parent_path();
  auto child = start_process(exe, args, folder);
  if (!child)
    return fail(
        fmt(tr("Emulator konnte nicht gestartet werden: {}", "Could not start the emulator: {}"),
            child.error()));
  if (!temp_file) {
    child->detach();
    return {};
  }
  // Held by a shared pointer so that a failed thread start still releases the process
  // (the emulator runs on; its copy then stays in "tmp" until the next start-up).
  auto shared = std::make_shared<ChildProcess>(std::move(*child));
  try {
    std::thread([shared, path = *temp_file]() mutable {
      emulator_waiter(std::move(*shared), std::move(path));
    }).detach();
  } catch (const std::system_error&) {
  }
  return {};
}

void emulator_waiter(ChildProcess process, fs::path temp_file) {
  (void)process.wait();
  std::error_code ec;
  fs::remove(temp_file, ec);
}

}  // namespace orvel
