#include "Knowledge/Template.h"

#include "Knowledge/ShellQuote.h"

#include <gtest/gtest.h>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace quill {
namespace {

TEST(ExpandTemplate, FillsPlaceholders) {
    struct Case {
        std::string text;
        Captures captures;
        std::string expected;
        bool complete;
    };
    const Case cases[] = {
        {"Folders", {}, "Folders", true},
        {"{a}-{b}", {{"a", "1"}}, "1-{b}", false},
        {"a{b", {{"b", "x"}}, "a{b", true},
        {"{}", {}, "{}", false},
        {"{}", {{"", "empty"}}, "empty", true},
        {"x{a}y", {{"a", "{a}"}}, "x{a}y", true}, // inserted values are not scanned again
        {"{{a}", {{"{a", "V"}}, "V", true},       // a name may contain "{"
        {"{a}}", {{"a", "1"}}, "1}", true},
        {"{version} of {name}", {{"version", "1.2"}, {"name", "Go"}}, "1.2 of Go", true},
        {"", {}, "", true},
    };
    for (const Case& c : cases) {
        ExpandedTemplate result = expandTemplate(c.text, c.captures);
        EXPECT_EQ(result.text, c.expected) << c.text;
        EXPECT_EQ(result.complete, c.complete) << c.text;
    }
}

TEST(HasQuotedPlaceholder, SeesQuotesEscapesAndSubstitutions) {
    struct Case {
        std::string text;
        bool quoted;
    };
    const Case cases[] = {
        {"rm -rf {path}", false},   {"rm -rf '{path}'", true},   {"rm -rf \"{path}\"", true},
        {"echo \\'{x}", false},    // the backslash escapes the quote
        {"echo '\\' {x}", false},  // inside single quotes a backslash is ordinary
        {"echo \"'\" {x}", false}, // a single quote inside double quotes opens nothing
        {"echo \\{x}", false},      {"echo \"a\" {x}", false},   {"echo `{x}`", true},
        {"echo $(cat {x})", true},  {"echo $(f (a) {x})", true}, {"echo $(true) {x}", false},
        {"echo `true` {x}", false}, {"echo '`' {x}", false},     {"echo '$(' {x}", false},
        {"no placeholder", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(hasQuotedPlaceholder(c.text), c.quoted) << c.text;
}

TEST(ShellQuote, QuotesWhatIsNotAPlainWord) {
    struct Case {
        std::string value;
        std::string expected;
    };
    const Case cases[] = {
        {"/Users/me/Library/Caches", "/Users/me/Library/Caches"},
        {"", "''"},
        {"My Folder", "'My Folder'"},
        {"it's", "'it'\\''s'"},
        {"a*b", "'a*b'"},
        {"ä", "'ä'"},
        {"~", "'~'"},
        {"$HOME", "'$HOME'"},
        {"a-b_c.d:e@f%g+h=i,j", "a-b_c.d:e@f%g+h=i,j"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(shellQuote(c.value), c.expected) << c.value;
}

// What bash prints for `printf %s <word>`.
std::string bashPrints(const std::string& word) {
    int fds[2];
    if (pipe(fds) != 0) return "<pipe failed>";
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        close(fds[0]);
        close(fds[1]);
        std::string script = "printf %s " + word;
        execl("/bin/bash", "bash", "--norc", "--noprofile", "-c", script.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        out.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return out;
}

TEST(ShellQuote, EveryValueComesBackUnchangedThroughBash) {
    std::vector<std::string> values = {"",        "plain",      "My Folder", "it's",    "''",       "\\",
                                       "a\nb",    "$(touch x)", "`id`",      "*",       "~",        "!x",
                                       "-n",      "-e\\n",      "\"q\"",     "ä é",     "\xff\xfe", "{a}",
                                       "a;b|c&d", "#hash",      "x=$y",      " leading"};
    std::mt19937 random(1234);
    for (int i = 0; i < 200; ++i) {
        std::string value(random() % 12, ' ');
        for (char& c : value)
            c = static_cast<char>(1 + random() % 255); // no NUL in an argument
        values.push_back(value);
    }
    for (const std::string& value : values)
        EXPECT_EQ(bashPrints(shellQuote(value)), value) << shellQuote(value);
}

} // namespace
} // namespace quill
