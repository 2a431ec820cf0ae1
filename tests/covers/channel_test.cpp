/*
 * Checks the one-message channel that hands a result from one thread to another, and then the web
 * addresses and repository order used for covers. Each channel test makes a sender and receiver
 * pair, moves or drops one end, and looks at what the other end reports. A send returns whether a
 * receiver is still there to take the message, and a receive never waits: it gives the message or
 * nothing.
 */
#include "covers/channel.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "covers/repositories.h"

namespace orvel {
namespace {

TEST(Channel, OneMessageFromAnotherThread) {
  auto [tx, rx] = make_channel<std::string>();
  EXPECT_FALSE(rx.try_receive());
  // Nothing has arrived, but the sender still lives. This is how a polling caller tells a job that
  // is still running from one that is lost.
  EXPECT_FALSE(rx.disconnected());
  std::thread t([tx = std::move(tx)]() mutable { EXPECT_TRUE(tx.send("done")); });
  t.join();
  auto m = rx.try_receive();
  ASSERT_TRUE(m);
  EXPECT_EQ(*m, "done");
  EXPECT_FALSE(rx.try_receive());
  EXPECT_TRUE(rx.disconnected());
}

TEST(Channel, DroppedReceiverDiscardsTheReply) {
  auto [tx, rx] = make_channel<int>();
  { Receiver<int> gone = std::move(rx); }
  EXPECT_FALSE(tx.send(1));
}

TEST(Channel, ReplacingTheReceiverLosesTheOlderJob) {
  auto [old_tx, rx] = make_channel<int>();
  auto [new_tx, new_rx] = make_channel<int>();
  // The assignment destroys the end that rx held before, so old_tx has no receiver left, while
  // new_tx now reaches rx.
  rx = std::move(new_rx);
  EXPECT_FALSE(old_tx.send(1));
  EXPECT_TRUE(new_tx.send(2));
  EXPECT_EQ(rx.try_receive(), 2);
}

TEST(Channel, SenderGoneWithoutMessage) {
  auto [tx, rx] = make_channel<int>();
  { Sender<int> gone = std::move(tx); }
  EXPECT_FALSE(rx.try_receive());
  EXPECT_TRUE(rx.disconnected());
}

TEST(CoverRepositories, SiteUrlAndOrder) {
  EXPECT_EQ(cover_site_url(System::Snes),
            "https://github.com/libretro-thumbnails/"
            "Nintendo_-_Super_Nintendo_Entertainment_System/find/master");
  EXPECT_EQ(cover_site_url(System::Gb),
            "https://github.com/libretro-thumbnails/Nintendo_-_Game_Boy_Color/find/master");
  ASSERT_EQ(thumbnail_repositories(System::Sms).size(), 2u);
  EXPECT_EQ(thumbnail_repositories(System::Sms)[1], "Sega_-_Game_Gear");
  for (System s : ALL_SYSTEMS) EXPECT_FALSE(thumbnail_repositories(s).empty());
  EXPECT_EQ(cover_kind_folder(CoverKind::Screenshot), "Named_Snaps");
}

}  // namespace
}  // namespace orvel
