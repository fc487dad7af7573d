// The tool's work spread over threads tells exactly what one thread tells: a checksum of many
// small files and a check of an installation of many files give the same standard output,
// standard error and exit status at every --jobs, the processor count included (the default,
// where the summing threads outrun the one that writes).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "process.h"

namespace fs = std::filesystem;

namespace {

// The path of the tool under test, taken from a macro that must expand to a string literal or
// something else a string can be built from.
const std::string kTool = ZELTOC_EXE;

// Owns one uniquely named directory under the system's temporary directory for the length of a
// test and removes it with all its contents at the end. It cannot be copied, since the first of
// two owners to be destroyed would delete the directory under the other.
class Scratch {
  public:
    Scratch() {
        std::string templ = (fs::temp_directory_path() / "zeltoc-jobs-XXXXXX").string();
        // mkdtemp replaces the six X's in place, so it needs the writable buffer of templ and not
        // a constant.
        if (!::mkdtemp(templ.data())) {
            throw std::runtime_error("mkdtemp failed");
        }
        // The canonical form has no symbolic links, so the paths that the tests build from it and
        // expect back start with the directory's real name.
        path_ = fs::canonical(templ).string();
    }
    ~Scratch() {
        // With an error code, remove_all reports a failure instead of throwing out of the
        // destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

void Write(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the
    // tool started later reads the whole file.
    std::ofstream(path, std::ios::binary) << bytes;
}

// The expected checksum, worked out apart from the tool: the plain sum of the bytes as unsigned
// values.
uint32_t Sum(const std::string& bytes) {
    uint32_t sum = 0;
    for (const char c : bytes) {
        // Without the cast a byte 0xff would add -1 instead of 255 where char is signed.
        sum += static_cast<unsigned char>(c);
    }
    return sum;
}

// Bytes of every size from 0 to a few KiB, different for each file.
std::string Bytes(std::size_t n, unsigned seed) {
    std::string bytes(n, '\0');
    uint32_t state = seed * 2654435761u + 1;
    for (char& b : bytes) {
        state = state * 1103515245u + 12345u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        b = static_cast<char>(state >> 24);
    }
    return bytes;
}

// The environment given to the tool. LC_ALL=C keeps system error texts in the English that the
// tests compare, and the sanitizer options are passed on only where they are set.
std::vector<std::string> Environment() {
    std::vector<std::string> env = {"PATH=/usr/bin:/bin", "LC_ALL=C"};
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
        if (const char* value = std::getenv(name)) {
            env.push_back(std::string(name) + "=" + value);
        }
    }
    return env;
}

std::vector<int> JobCounts() {
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    std::vector<int> counts = {1, 2, 4, 8};
    // hardware_concurrency may return 0 when the count is not known. A count already in the list
    // is just run twice.
    if (processors > 0) {
        counts.push_back(processors);
    }
    return counts;
}

// Runs the tool once for each job count and compares all three results with the expected ones.
// args must start with the subcommand and hold no --jobs of its own.
void ExpectSameAtEveryJobCount(const std::vector<std::string>& args, const std::string& cwd,
                               const cli_test::Outcome& expected) {
    for (const int jobs : JobCounts()) {
        std::vector<std::string> withJobs = args;
        // The option goes right after the subcommand: {"check", inst} becomes check --jobs 4 inst.
        withJobs.insert(withJobs.begin() + 1, {"--jobs", std::to_string(jobs)});
        const cli_test::Outcome run = cli_test::Run(kTool, withJobs, Environment(), cwd);
        EXPECT_EQ(run.status, expected.status) << "--jobs " << jobs;
        EXPECT_EQ(run.out, expected.out) << "--jobs " << jobs;
        EXPECT_EQ(run.err, expected.err) << "--jobs " << jobs;
    }
}

TEST(ToolJobs, AChecksumOfManySmallFilesIsTheSameAtEveryJobCount) {
    Scratch dir;
    std::vector<std::string> args = {"checksum"};
    cli_test::Outcome expected;
    // One unreadable file is enough for status 2, although the other sums are still printed.
    expected.status = 2;
    for (unsigned i = 0; i < 1500; ++i) {
        const std::string name = "f/" + std::to_string(i % 37) + "/" + std::to_string(i);
        // Among them, files that cannot be read and one whose bytes sum to 1.
        if (i % 500 == 250) {
            // Here i is 250, 750 or 1250. The file is named to the tool but not created.
            args.push_back(name + ".missing");
            expected.err += "zeltoc: checksum: no checksum of " + name +
                            ".missing: No such file or directory\n";
            continue;
        }
        if (i == 777) {
            fs::create_directories(dir.path() + "/" + name);
            args.push_back(name);
            expected.err += "zeltoc: checksum: no checksum of " + name + ": not a regular file\n";
            continue;
        }
        const std::string bytes = i == 900 ? std::string(1, '\x01') : Bytes(i * 7 % 5000, i);
        Write(dir.path() + "/" + name, bytes);
        args.push_back(name);
        // Both expected texts grow in argument order, so a sum finished early by another thread
        // must still wait for its turn in the output.
        expected.out += std::to_string(Sum(bytes)) + "  " + name + "\n";
    }
    // Makes sure that the expected text really holds the sum of 1: file 900 lies in f/12 because
    // 900 % 37 is 12.
    ASSERT_NE(expected.out.find("\n1  f/12/900\n"), std::string::npos);
    ExpectSameAtEveryJobCount(args, dir.path(), expected);
}

TEST(ToolJobs, ACheckOfManyFilesIsTheSameAtEveryJobCount) {
    // Three units of 400 files each, with every kind of file problem strewn among them.
    Scratch dir;
    const std::string inst = dir.path() + "/linux64";
    std::string present;
    std::string problems;
    for (int u = 0; u < 3; ++u) {
        const std::string unit = "UNIT" + std::to_string(u);
        present += "code:FWK:" + unit + "::" + (u == 0 ? "" : "UNIT0 ") +
                   "::1000:20240115093000:linux64:GA5:0:Unit " + std::to_string(u) + ":\n";
        std::string control = ".\\linux64\\control\\" + unit + "\n";
        for (int f = 0; f < 400; ++f) {
            const std::string leaf = "d" + std::to_string(f % 9) + "/f" + std::to_string(f);
            const std::string path = "u" + std::to_string(u) + "/" + leaf;
            // The factor 1000 is above the 400 files of a unit, so no two files of the
            // installation share a seed.
            std::string bytes = Bytes(static_cast<std::size_t>(f * 13 % 3000), f + 1000 * u);
            uint32_t listed = Sum(bytes);
            const std::string shown = inst + "/" + path;
            // Adding u shifts the problems from unit to unit: the mismatch falls on files 7, 57,
            // 107 in unit 0 and on 6, 56, 106 in unit 1. Each kind occurs 8 times in a unit.
            switch ((f + u) % 50) {
            case 7:
                listed += 1;
                problems += shown + ": CheckSum mismatch. Bad or modified file\n";
                break;
            case 19:
                // Clearing the bytes only marks the case. What makes the file missing is that the
                // write below is skipped, while its control line is still added.
                bytes.clear();
                problems += shown + ": file not found, possible trouble in case of removal\n";
                break;
            case 31:
                bytes = std::string(1, '\x01');
                // The listed sum differs from the real sum of 1 too, yet the expected report is
                // the one about the sum of 1 and not a mismatch.
                listed = 5;
                problems += shown + ": its byte sum is 1, which a control file cannot record\n";
                break;
            default:
                break;
            }
            if ((f + u) % 50 != 19) {
                Write(inst + "/" + path, bytes);
            }
            std::string line = ".\\linux64\\u" + std::to_string(u) + "\\" + leaf;
            // leaf still holds a slash: d7/f7 has to become d7\f7 to match the rest of the control
            // line.
            for (char& c : line) {
                c = c == '/' ? '\\' : c;
            }
            control += line + " " + std::to_string(listed) + "\n";
        }
        Write(inst + "/control/" + unit, control);
    }
    Write(inst + "/control/PRESENT", present);
    Write(inst + "/control/PCFG.list", "");
    // The run with one job is the reference. Its problem lines are checked against the planted
    // ones first, so that the later comparison does not merely repeat a wrong answer.
    const cli_test::Outcome one =
        cli_test::Run(kTool, {"check", "--jobs", "1", inst}, Environment(), dir.path());
    ASSERT_EQ(one.status, 1) << one.out << one.err;
    // Every planted problem is told, in the order of the control files.
    EXPECT_NE(one.out.find(problems), std::string::npos) << one.out;
    ExpectSameAtEveryJobCount({"check", inst}, dir.path(), one);
}

} // namespace
