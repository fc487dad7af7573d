// The lookup beneath a directory: the kernel's one call and the walk one name at a time give
// the same answer for every path of a small tree, a path that leads out is outside whatever
// lies there, and a path longer than a path may be is looked up like any other.
#include <cerrno>
#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/beneath.h"
#include "platform/held_directories.h"
#include "platform/walk_beneath.h"
#include "support/deep_tree.h"
#include "support/scratch.h"

namespace {

namespace fs = std::filesystem;
using Status = zel::Beneath::Status;

// Gives the spelling that the expected column of the tables uses, so a mismatch prints a readable
// word.
const char* Name(Status status) {
    switch (status) {
    case Status::Ok:
        return "Ok";
    case Status::NotFound:
        return "NotFound";
    case Status::Outside:
        return "Outside";
    case Status::NotRegular:
        return "NotRegular";
    case Status::Failed:
        return "Failed";
    }
    // Reached only by a value that is none of the enumerators above.
    return "?";
}

// The answer in one comparable word: the status, and the error of a failure.
std::string Said(const zel::Beneath::Result& result) {
    // The error is added for Failed alone, so whatever another status carries in it cannot make
    // two answers differ.
    std::string said = Name(result.status);
    if (result.status == Status::Failed) {
        said += " " + zel::ErrorText(result.error);
    }
    return said;
}

// Holds the switch for one scope. The destructor always passes false instead of the earlier
// setting, so a fatal assertion that leaves the test early still turns openat2 back on, but an
// inner guard would end an outer one's effect.
class Openat2Off {
  public:
    explicit Openat2Off(bool off) { zel::testing::DisableOpenat2(off); }
    ~Openat2Off() { zel::testing::DisableOpenat2(false); }
    Openat2Off(const Openat2Off&) = delete;
    Openat2Off& operator=(const Openat2Off&) = delete;
};

// <scratch>/base holds the tree; <scratch>/base-x and <scratch>/out lie beside it.
class BeneathTree : public ::testing::Test {
  protected:
    void SetUp() override {
        base = scratch.File("base");
        scratch.Write("base/d/f", "abc");
        scratch.Write("base/top", "top");
        // Its path starts with the same characters as the base, so comparing prefixes without
        // looking for the separator would take it for inside.
        scratch.Write("base-x/f", "neighbour");
        scratch.Write("out/f", "secret");
        fs::create_directories(scratch.File("base/empty"));
        // A blocking open of a fifo for reading waits for a writer, and there is none here: a
        // lookup that opened it that way would hang the test.
        ASSERT_EQ(::mkfifo(scratch.File("base/fifo").c_str(), 0600), 0);
        // The target is stored as plain text and need not exist, which is what lets the dangling
        // link and the loop below be made.
        const auto link = [this](const std::string& target, const std::string& at) {
            fs::create_symlink(target, scratch.File("base/" + at));
        };
        link("d/f", "rel-in");
        link("../out/f", "rel-out");
        link("../out/none", "rel-out-none");
        link(base + "/d/f", "abs-in");
        link(base + "//./d/f", "abs-in-spelled");
        link(scratch.File("out/f"), "abs-out");
        link(scratch.File("out/none"), "abs-out-none");
        link(scratch.File("base-x/f"), "abs-neighbour");
        link(base + "/d/../d/f", "abs-climbing");
        link("d", "dir-in");
        link("none", "dangling");
        link("loop-b", "loop-a");
        link("loop-a", "loop-b");
        // Read from base/d, the two steps up end at the scratch directory, one above the base. A
        // lookup that stopped climbing at the base would reach d/f and wrongly answer Ok.
        link("../../d/f", "d/up-two");
        link("rel-in", "chain");
    }

    zeltest::ScratchDir scratch;
    std::string base;
};

TEST_F(BeneathTree, TheKernelAndTheWalkGiveOneAnswer) {
    struct Case {
        const char* relative;
        bool forReading;
        const char* expected;
    };
    // One byte more than a single name may have.
    const std::string longName(NAME_MAX + 1, 'n');
    // A name below a regular file, as in /top/f or /d/f/, counts as NotFound and not as a failure.
    // /empty shows what forReading changes: a directory is NotRegular for reading, yet Ok when
    // only looked up.
    const std::vector<Case> cases = {
        {"/d/f", true, "Ok"},
        {"d/f", false, "Ok"},
        {"/d/none", true, "NotFound"},
        {"/none/f", false, "NotFound"},
        {"/top/f", false, "NotFound"},
        {"/d/f/", false, "NotFound"},
        {"/d/../top", true, "Ok"},
        {"/d/./f", true, "Ok"},
        {"/..", false, "Outside"},
        {"/../out/f", true, "Outside"},
        {"/../out/none", true, "Outside"},
        {"/d/../../out/f", false, "Outside"},
        {"/rel-in", true, "Ok"},
        {"/chain", true, "Ok"},
        {"/rel-out", true, "Outside"},
        {"/rel-out-none", false, "Outside"},
        {"/abs-in", true, "Ok"},
        {"/abs-in-spelled", true, "Ok"},
        {"/abs-out", true, "Outside"},
        {"/abs-out-none", false, "Outside"},
        // Beside the base, with a name the base's name begins.
        {"/abs-neighbour", true, "Outside"},
        {"/dir-in/f", true, "Ok"},
        {"/dir-in/../top", true, "Ok"},
        {"/d/up-two", true, "Outside"},
        {"/dangling", false, "NotFound"},
        {"/empty", true, "NotRegular"},
        {"/empty", false, "Ok"},
        {"/", false, "Ok"},
        {"/fifo", true, "NotRegular"},
        {"/loop-a", false, "Failed Too many levels of symbolic links"},
    };
    const std::string tooLong = "/d/" + longName;
    for (const bool off : {false, true}) {
        // Set before the lookup objects are built and, as locals die in reverse order, reset only
        // after they are gone.
        const Openat2Off mode(off);
        const zel::Beneath beneath(base);
        // Presence told through directories held open is presence told path by path.
        zel::HeldDirectories held(beneath);
        // Every path is held before the first is located, including those that lead out or do not
        // exist, so these must not disturb the answers for the others.
        for (const Case& c : cases) {
            held.Hold(c.relative);
        }
        held.Hold(tooLong);
        for (const Case& c : cases) {
            zel::UniqueFd fd;
            const zel::Beneath::Result result = beneath.Open(c.relative, c.forReading, fd);
            EXPECT_EQ(Said(result), c.expected)
                << c.relative << (c.forReading ? " for reading" : "") << (off ? " walked" : "");
            // A descriptor is handed out exactly when the status is Ok. This is checked before the
            // next statement passes the same fd to another Open.
            EXPECT_EQ(static_cast<bool>(fd), result.status == Status::Ok) << c.relative;
            // Locate takes no reading flag, so it is compared with the lookup that is not for
            // reading: /empty is Ok in both.
            EXPECT_EQ(Said(held.Locate(c.relative)), Said(beneath.Open(c.relative, false, fd)))
                << c.relative << (off ? " walked" : "");
        }
        EXPECT_EQ(Said(held.Locate(tooLong)), "Failed path too long") << off;
        zel::UniqueFd fd;
        EXPECT_EQ(Said(beneath.Open(tooLong, false, fd)), "Failed path too long") << off;
        // What was opened for reading is the file looked up.
        const zel::Beneath::Result read = beneath.Open("/dir-in/f", true, fd);
        ASSERT_EQ(read.status, Status::Ok);
        EXPECT_EQ(read.size, 3u);
        // One byte larger than the file and zeroed: the read shows that the file ends after three
        // bytes, and the fourth stays as the terminator.
        char bytes[4] = {};
        EXPECT_EQ(::read(fd.get(), bytes, sizeof bytes), 3);
        EXPECT_STREQ(bytes, "abc");
    }
}

// More links than one lookup follows: refused, as a loop.
TEST_F(BeneathTree, ALookupFollowsABoundedNumberOfLinks) {
    std::string previous = "d/f";
    // hop0 points at d/f and each later hop at the one before, so opening hopN follows N + 1
    // links.
    for (int i = 0; i <= zel::kWalkLinksMax; ++i) {
        const std::string name = "hop" + std::to_string(i);
        fs::create_symlink(previous, scratch.File("base/" + name));
        previous = name;
    }
    const zel::Beneath beneath(base);
    const zel::UniqueFd dir(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    zel::UniqueFd fd;
    const std::string last = "hop" + std::to_string(zel::kWalkLinksMax);
    const std::string belowLast = "hop" + std::to_string(zel::kWalkLinksMax - 1);
    // The walk is called directly, without the switch. Were the limit 40, hop39 would follow
    // exactly 40 links and pass, and hop40 would need 41 and be refused.
    EXPECT_EQ(Said(zel::WalkBeneath(dir.get(), base, belowLast, true, fd)), "Ok");
    EXPECT_EQ(Said(zel::WalkBeneath(dir.get(), base, last, true, fd)),
              "Failed Too many levels of symbolic links");
}

TEST_F(BeneathTree, APathLongerThanAPathMayBeIsLookedUpLikeAnyOther) {
    // 25 names of 200 bytes, each with a separator, come to 5025 bytes, more than the 4096 of
    // PATH_MAX on Linux.
    const int levels = 25;
    zeltest::DeepTree deep(base, levels, std::string(200, 'x'));
    const std::string file = deep.File("f", "abc");
    // As many steps up as there are levels end at the base, where top lies; one more step, in the
    // next link, leaves it for out/f.
    deep.Link(zeltest::Ups(levels) + "top", "up");
    deep.Link(zeltest::Ups(levels + 1) + "out/f", "out");
    // Guards the test itself: with fewer levels or shorter names the lookups below would pass
    // without touching the limit.
    ASSERT_GT(file.size(), static_cast<std::size_t>(PATH_MAX));
    const zel::Beneath beneath(base);
    for (const bool off : {false, true}) {
        const Openat2Off mode(off);
        zel::UniqueFd fd;
        const zel::Beneath::Result read = beneath.Open(file, true, fd);
        EXPECT_EQ(Said(read), "Ok") << off;
        EXPECT_EQ(read.size, 3u) << off;
        EXPECT_EQ(Said(beneath.Open(deep.relative() + "/none", false, fd)), "NotFound") << off;
        EXPECT_EQ(Said(beneath.Open(deep.relative() + "/up", true, fd)), "Ok") << off;
        EXPECT_EQ(Said(beneath.Open(deep.relative() + "/out", true, fd)), "Outside") << off;
    }
}

} // namespace
