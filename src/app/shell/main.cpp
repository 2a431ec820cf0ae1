// Orvel: a portable ROM and hack manager.
#include <cstdio>
#include <string>
#include <vector>

#include "app/shell/shell.h"
#include "app/startup.h"
#include "covers/http.h"
#include "covers/repositories.h"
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
  auto result = run_window(options, std::move(args), create_app);
  if (!result) {
    std::fprintf(stderr, "Error: %s\n", result.error().c_str());
    return 1;
  }
  return 0;
}
