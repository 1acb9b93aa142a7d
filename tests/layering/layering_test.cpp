// The folders of src/ form one-way layers: a folder includes only folders below it, and each
// library's link list names exactly the folders its sources include (PUBLIC for those its
// headers include). Both are read from the tree, so the test cannot drift from the code.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace kb {
namespace {

namespace fs = std::filesystem;

// Bottom to top; folders on one level may not include each other.
const std::map<std::string, int> kLayers = {
    {"platform", 0}, {"gfx", 1},    {"settings", 1}, {"audio", 1},  {"chart", 2},
    {"skin", 2},     {"play", 3},   {"screen", 4},   {"select", 4}, {"app", 5},
};

const fs::path kSource = KB_SOURCE_DIR "/src";

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct FolderIncludes {
  std::set<std::string> fromHeaders;  // folders the folder's headers include
  std::set<std::string> all;
  std::vector<std::string> upward;  // "file: folder/header.h" of every include not allowed
};

FolderIncludes IncludesOf(const std::string& folder) {
  static const std::regex kInclude(R"(^\s*#\s*include\s+"([^"/]+)/([^"]+)\")");
  FolderIncludes result;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / folder)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp") continue;
    std::istringstream lines(ReadText(entry.path()));
    for (std::string line; std::getline(lines, line);) {
      std::smatch m;
      if (!std::regex_search(line, m, kInclude)) continue;
      const std::string to = m[1];
      if (to == folder) continue;
      const auto layer = kLayers.find(to);
      if (layer == kLayers.end() || layer->second >= kLayers.at(folder)) {
        result.upward.push_back(fs::relative(entry.path(), kSource).string() + ": " + to + "/" +
                                std::string(m[2]));
      }
      result.all.insert(to);
      if (ext == ".h") result.fromHeaders.insert(to);
    }
  }
  return result;
}

struct FolderLinks {
  std::set<std::string> publicLinks, privateLinks;
};

// The kb_* libraries the folder's own library (kb_<folder>) links, by visibility.
FolderLinks LinksOf(const std::string& folder) {
  static const std::regex kCall(R"(target_link_libraries\s*\(([^)]*)\))");
  const std::string text = ReadText(kSource / folder / "CMakeLists.txt");
  FolderLinks links;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), kCall);
       it != std::sregex_iterator(); ++it) {
    std::istringstream words((*it)[1].str());
    std::string target, word;
    words >> target;
    if (target != "kb_" + folder) continue;
    std::set<std::string>* into = &links.publicLinks;  // without a keyword: propagated
    while (words >> word) {
      if (word == "PUBLIC" || word == "INTERFACE") into = &links.publicLinks;
      if (word == "PRIVATE") into = &links.privateLinks;
      if (word.starts_with("kb_")) into->insert(word.substr(3));
    }
  }
  return links;
}

std::string Join(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& n : names) out += (out.empty() ? "" : " ") + n;
  return "{" + out + "}";
}

std::vector<std::string> SourceFolders() {
  std::vector<std::string> folders;
  for (const auto& entry : fs::directory_iterator(kSource))
    if (entry.is_directory()) folders.push_back(entry.path().filename().string());
  return folders;
}

TEST(Layering, EveryFolderHasALayer) {
  for (const std::string& folder : SourceFolders())
    EXPECT_TRUE(kLayers.contains(folder)) << "src/" << folder << " is in no layer";
}

TEST(Layering, NoFolderIncludesAFolderAboveOrBesideIt) {
  for (const std::string& folder : SourceFolders()) {
    if (!kLayers.contains(folder)) continue;
    for (const std::string& include : IncludesOf(folder).upward)
      ADD_FAILURE() << "src/" << include << " (" << folder << " may include only lower layers)";
  }
}

TEST(Layering, EachLibraryLinksExactlyWhatItIncludes) {
  for (const std::string& folder : SourceFolders()) {
    if (!kLayers.contains(folder)) continue;
    const FolderIncludes includes = IncludesOf(folder);
    const FolderLinks links = LinksOf(folder);
    std::set<std::string> linked = links.publicLinks;
    linked.insert(links.privateLinks.begin(), links.privateLinks.end());
    EXPECT_EQ(Join(linked), Join(includes.all)) << "kb_" << folder << " links / includes";
    for (const std::string& header : includes.fromHeaders)
      EXPECT_TRUE(links.publicLinks.contains(header))
          << "kb_" << folder << "'s headers include " << header << ": link it PUBLIC";
  }
}

}  // namespace
}  // namespace kb
