/*
 * Checks how a ROM's attachments appear as chips in the detail panel and which actions a click on
 * them queues. Each panel test fills a ROM in a PanelHarness, draws a frame, then finds recorded
 * items by their label and clicks them. The results are read from the harness's action list and
 * from the rename fields of the app state. Labels are compared with literal texts, so a LangGuard
 * fixes the language before the first frame is drawn.
 */
#include "app/detail/attachments.h"

#include <gtest/gtest.h>

#include "app/detail/fixture.h"
#include "ui/glyphs.h"

namespace orvel {
namespace {

using test::LangGuard;
using test::PanelHarness;

// The text after the last dot decides, in any letter case: "archive.tar.gz" is judged by "gz" and
// gets the general icon. A name without a dot counts as an extension itself, which is why "log"
// and "md" get the notes icon and "README" does not.
TEST(AttachmentIcon, FollowsTheDisplayNamesExtension) {
  struct Case {
    const char* name;
    ImWchar icon;
  };
  for (Case c : {Case{"readme.TXT", glyph::NOTES}, Case{"Manual.Pdf", glyph::NOTES},
                 Case{"notes.md", glyph::NOTES}, Case{"log", glyph::NOTES},
                 Case{"md", glyph::NOTES}, Case{"cover.JPEG", glyph::IMAGE},
                 Case{"shot.webp", glyph::IMAGE}, Case{"archive.tar.gz", glyph::ATTACHMENTS},
                 Case{"setup.exe", glyph::ATTACHMENTS}, Case{"ends.", glyph::ATTACHMENTS},
                 Case{"README", glyph::ATTACHMENTS}, Case{"", glyph::ATTACHMENTS}})
    EXPECT_EQ(attachment_icon(c.name), c.icon) << c.name;
}

TEST(Attachments, EmptyRomShowsCountButtonAndHint) {
  LangGuard german(false);
  PanelHarness p;
  p.add_rom(1, "Game");
  p.frame();
  EXPECT_NE(p.ui.find("Keine Dateien. Ziehe z. B. eine Readme oder PDF hierher oder nutze den "
                      "Knopf."),
            nullptr);
  ASSERT_TRUE(p.click("Datei anhängen"));
  // Comparing the whole list also fails on a second action from the same click.
  EXPECT_EQ(p.actions, (ActionList{Action::AttachFiles{.rom_id = 1}}));
}

TEST(Attachments, ChipsOpenRenameAndDelete) {
  LangGuard german(false);
  PanelHarness p;
  Rom& rom = p.add_rom(1, "Game");
  // A name that would act as an id or a format if it were used as one.
  rom.attachments = {Attachment{.id = 7, .name = "b %s ##x.txt", .file = "7__b.txt"},
                     Attachment{.id = 8, .name = "a.pdf", .file = "8__a.pdf"}};
  p.frame();
  EXPECT_EQ(p.ui.find("Keine Dateien. Ziehe z. B. eine Readme oder PDF hierher oder nutze den "
                      "Knopf."),
            nullptr);
  const RecordedItem* b = p.ui.find("b %s ##x.txt");
  const RecordedItem* a = p.ui.find("a.pdf");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_LT(b->min.x, a->min.x) << "stored order, not sorted";

  ASSERT_TRUE(p.click("a.pdf"));
  // Both chips carry a button of this label; index 0 belongs to the chip stored first, id 7.
  ASSERT_TRUE(p.click_nth("Löschen", 0));
  EXPECT_EQ(p.actions, (ActionList{Action::OpenAttachment{.rom_id = 1, .attachment_id = 8},
                                   Action::DeleteAttachment{.rom_id = 1, .attachment_id = 7}}));

  // Rename: the second rename replaces the first; a blank name is queued empty.
  p.actions.clear();
  // The title row's rename button comes first.
  ASSERT_TRUE(p.click_nth("Umbenennen", 1));
  EXPECT_EQ(p.app.renaming_attachment, 7u);
  EXPECT_EQ(p.app.attachment_name_buf, "b %s ##x.txt");
  // The chip being renamed shows no rename button, so chip 8's button has moved up from index 2 to
  // index 1.
  ASSERT_TRUE(p.click_nth("Umbenennen", 1));  // the other chip's button now
  EXPECT_EQ(p.app.renaming_attachment, 8u);
  EXPECT_EQ(p.app.attachment_name_buf, "a.pdf");
  ASSERT_NE(p.ui.find("##attachment_name"), nullptr);
  p.type_into("##attachment_name", " x");
  p.press_enter();
  EXPECT_EQ(p.app.renaming_attachment, 8u) << "Enter does not commit";
  EXPECT_TRUE(p.actions.empty());
  ASSERT_TRUE(p.click("Abbrechen"));
  EXPECT_FALSE(p.app.renaming_attachment);
  EXPECT_TRUE(p.actions.empty());

  // Cancelling brought both chip buttons back, so chip 8 is at index 2 again.
  ASSERT_TRUE(p.click_nth("Umbenennen", 2));
  p.app.attachment_name_buf = "  Handbuch.pdf ";
  ASSERT_TRUE(p.click("OK"));
  // The edit is opened through the state here, so a frame has to draw its field and OK button
  // before the click can find them.
  p.app.renaming_attachment = 7;
  p.app.attachment_name_buf = "   ";
  p.frame();
  ASSERT_TRUE(p.click("OK"));
  // Blanks around a name are trimmed, and a name of blanks alone arrives as an empty string in the
  // action.
  EXPECT_EQ(
      p.actions,
      (ActionList{Action::RenameAttachment{.rom_id = 1, .attachment_id = 8, .name = "Handbuch.pdf"},
                  Action::RenameAttachment{.rom_id = 1, .attachment_id = 7, .name = ""}}));
  EXPECT_FALSE(p.app.renaming_attachment);
}

TEST(Attachments, ManyChipsWrapInStoredOrder) {
  LangGuard english(true);
  PanelHarness p;
  Rom& rom = p.add_rom(1, "Game");
  for (uint64_t i = 0; i < 12; ++i)
    rom.attachments.push_back(
        Attachment{.id = 100 + i, .name = fmt("manual-{}.pdf", i), .file = "f"});
  p.frame();
  const RecordedItem* first = p.ui.find("manual-0.pdf");
  const RecordedItem* last = p.ui.find("manual-11.pdf");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  EXPECT_GT(last->min.y, first->max.y) << "later chips continue on a further line";
  for (int i = 1; i < 12; ++i) {
    const RecordedItem* prev = p.ui.find(fmt("manual-{}.pdf", i - 1));
    const RecordedItem* cur = p.ui.find(fmt("manual-{}.pdf", i));
    // A chip lies either below its predecessor or to the right of it on the same line, which rules
    // out overlaps as well as a changed order.
    EXPECT_TRUE(cur->min.y > prev->max.y || cur->min.x > prev->max.x) << i;
  }
}

}  // namespace
}  // namespace orvel
