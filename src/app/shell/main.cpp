// Orvel: a portable ROM and hack manager.
#include <cstdio>
#include <future>
#include <string>
#include <vector>

#include "app/shell/shell.h"
#include "app/startup.h"
#include "core/text.h"
#include "covers/http.h"
#include "covers/repositories.h"
#include "platform/desktop.h"
#include "ui/assets.h"
#include "ui/images.h"

int main(int argc, char** argv) {
  using namespace orvel;
  // Before any cover job can start.
  init_http_client();
  set_cover_hosts(cover_hosts_from_environment());
  WindowOptions options;
  options.icon = decode_rgba_image(window_icon_png());  // no icon of its own when undecodable
  std::vector<std::string> args(argv, argv + argc);
  // The library and the DAT files load while the window opens, in the language of the run,
  // since a damaged library's warning is made while it loads.
  lang_english = choose_english(args, ui_language_is_german());
  std::future<StartData> data =
      std::async(std::launch::async, [exe = executable_path()] { return load_start_data(exe); });
  auto result = run_window(options, std::move(args), [&](const StartContext& ctx) {
    StartContext with_data = ctx;
    with_data.start_data = [&] { return data.get(); };
    return create_app(with_data);
  });
  if (!result) {
    std::fprintf(stderr, "Error: %s\n", result.error().c_str());
    return 1;
  }
  return 0;
}
