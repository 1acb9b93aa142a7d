// The play screen's notice of what a play could not keep: one line per kind of loss, naming
// the file, bounded however long the path.
#include "play/play_notice.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/encoding.h"

namespace kb {
namespace {

TEST(PlayNotice, OneLinePerLossNamingTheFileAndBounded) {
  const std::string longFolder = "/" + std::string(300, 'd') + "/";
  struct Case {
    const char* name;
    std::string path;
    const char* shownEnd;  // the line ends with this
    bool cut;              // "..." stands for the path's start
  };
  for (const Case& c :
       {Case{"a short path", "/home/p/replays/a.kba.3.replay", "/home/p/replays/a.kba.3.replay",
             false},
        Case{"a long path keeps the file's name", longFolder + "tune.kba.3.replay",
             "/tune.kba.3.replay", true},
        // A name of three-byte characters is not cut inside one.
        Case{"a long path of wide characters", longFolder + "曲曲曲曲曲曲曲曲曲曲.dat",
             "曲曲曲曲曲曲曲曲曲曲.dat", true}}) {
    SCOPED_TRACE(c.name);
    PlayNotice notice;
    AddLossNotice(notice, LostRecord::Replay, c.path);
    ASSERT_EQ(notice.count, 1);
    const std::string line = Cp932ToUtf8(notice.Line(0));
    EXPECT_EQ(line.find("リプレイ"), 0u) << line;
    const std::string end = c.shownEnd;
    ASSERT_GE(line.size(), end.size());
    EXPECT_EQ(line.substr(line.size() - end.size()), end) << line;
    EXPECT_EQ(line.find("..."), c.cut ? line.find(": ") + 2 : std::string::npos) << line;
    EXPECT_EQ(line.find("\xEF\xBF\xBD"), std::string::npos) << "no broken character: " << line;
    EXPECT_LT(notice.Line(0).size(), kNoticeLineBytes);
  }
}

TEST(PlayNotice, EachLossIsSaidOnce) {
  PlayNotice notice;
  AddLossNotice(notice, LostRecord::BestScore, "/s/a.dat");
  AddLossNotice(notice, LostRecord::BestScore, "/s/b.dat");  // the same loss, said already
  AddLossNotice(notice, LostRecord::Replay, "/r/a.replay");
  AddLossNotice(notice, LostRecord::Replay, "/r/a.replay");
  ASSERT_EQ(notice.count, 2);
  EXPECT_NE(Cp932ToUtf8(notice.Line(0)).find("ハイスコア"), std::string::npos);
  EXPECT_NE(notice.Line(0).find("/s/a.dat"), std::string::npos);
  EXPECT_NE(notice.Line(1).find("/r/a.replay"), std::string::npos);
  EXPECT_EQ(notice.Line(2), "");
}

}  // namespace
}  // namespace kb
