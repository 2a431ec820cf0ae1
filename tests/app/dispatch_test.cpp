/*
 * Pins down the name-list helpers, which compare whole names with ASCII-only case folding, the
 * lookup of a save by id, and, at compile time, that four action types have a handler.
 */
#include "app/dispatch.h"

#include <gtest/gtest.h>

#include "app/dispatch_fixture.h"
#include "app/handlers.h"
#include "app/style.h"

namespace orvel::testing {
namespace {

TEST(DispatchLists, IgnoreCaseHelpers) {
  std::vector<std::string> list = {"RPG", "Hack", "rpg", "Ärger", "hACK!"};
  EXPECT_TRUE(contains_ignore_case(list, "hack"));
  EXPECT_FALSE(contains_ignore_case(list, "hack "));  // lengths must match
  EXPECT_FALSE(contains_ignore_case(list, "ärger"));  // only ASCII letters fold
  EXPECT_EQ(position_ignore_case(list, "rPg"), 0u);
  EXPECT_EQ(position_ignore_case(list, "nothing"), std::nullopt);
  // Removes both "RPG" and "rpg", not just the first match; "Ärger" thereby moves to index 1.
  remove_name_ignore_case(list, "RPG");
  EXPECT_EQ(list, (std::vector<std::string>{"Hack", "Ärger", "hACK!"}));
  // The removed element is handed back, so a caller can still use its value.
  EXPECT_EQ(remove_at(list, 1), "Ärger");
  EXPECT_EQ(list, (std::vector<std::string>{"Hack", "hACK!"}));
}

TEST(DispatchLists, FindSave) {
  std::vector<SaveGame> saves = {{.id = 3, .name = "a"}, {.id = 7, .name = "b"}};
  EXPECT_EQ(find_save(7, saves)->name, "b");
  EXPECT_EQ(find_save(4, saves), std::nullopt);
}

TEST(Dispatch, EveryVariantOfTheseHandlersIsServed) {
  // The fallback serves only variants handled nowhere yet.
  static_assert(HasHandler<Action::ImportPaths>);
  // A missing handler breaks the build here; nothing is left to check at run time.
  static_assert(HasHandler<Action::ToggleTheme>);
  static_assert(HasHandler<Action::LinkRoms>);
  static_assert(HasHandler<Action::RemoveDatCollection>);
}

}  // namespace
}  // namespace orvel::testing
