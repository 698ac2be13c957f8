// The main of every test executable. A test that cannot run on this machine fails and says why;
// none passes by being skipped. GoogleTest skips a whole suite whose SetUpTestSuite failed an
// assertion, and a GTEST_SKIP would skip one test; ctest (through gtest_discover_tests) counts a
// test whose output shows GoogleTest's skip mark as skipped, not failed, whatever its exit status.
// So a skipped test is reported here as a failure, in words that carry no skip mark, and fails the
// run.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

// GoogleTest's own printer, but for skips, which it reports as failures.
class NoSkipPrinter : public testing::TestEventListener {
public:
    explicit NoSkipPrinter(testing::TestEventListener* printer) : printer_(printer) {}

    void OnTestProgramStart(const testing::UnitTest& u) override { printer_->OnTestProgramStart(u); }
    void OnTestIterationStart(const testing::UnitTest& u, int i) override { printer_->OnTestIterationStart(u, i); }
    void OnEnvironmentsSetUpStart(const testing::UnitTest& u) override { printer_->OnEnvironmentsSetUpStart(u); }
    void OnEnvironmentsSetUpEnd(const testing::UnitTest& u) override { printer_->OnEnvironmentsSetUpEnd(u); }
    void OnTestSuiteStart(const testing::TestSuite& s) override { printer_->OnTestSuiteStart(s); }
    void OnTestStart(const testing::TestInfo& t) override { printer_->OnTestStart(t); }
    void OnTestPartResult(const testing::TestPartResult& result) override {
        if (!result.skipped()) return printer_->OnTestPartResult(result);
        std::printf("%s:%d: Failure\nThe test did not run (skipped), which fails it. %s\n",
                    result.file_name() ? result.file_name() : "unknown file", result.line_number(), result.message());
    }
    void OnTestEnd(const testing::TestInfo& t) override {
        if (!t.result()->Skipped()) return printer_->OnTestEnd(t);
        std::printf("[  FAILED  ] %s.%s: did not run\n", t.test_suite_name(), t.name());
        not_run_.push_back(std::string(t.test_suite_name()) + "." + t.name());
    }
    void OnTestSuiteEnd(const testing::TestSuite& s) override { printer_->OnTestSuiteEnd(s); }
    void OnEnvironmentsTearDownStart(const testing::UnitTest& u) override { printer_->OnEnvironmentsTearDownStart(u); }
    void OnEnvironmentsTearDownEnd(const testing::UnitTest& u) override { printer_->OnEnvironmentsTearDownEnd(u); }
    void OnTestIterationEnd(const testing::UnitTest& u, int i) override {
        if (not_run_.empty()) return printer_->OnTestIterationEnd(u, i);
        // GoogleTest's summary would list these under its skip mark.
        std::printf("[==========] %d tests ran, %d passed, %d failed, %zu did not run:\n", u.test_to_run_count(),
                    u.successful_test_count(), u.failed_test_count(), not_run_.size());
        for (const std::string& name : not_run_) std::printf("[  FAILED  ] %s\n", name.c_str());
        for (int i = 0; i < u.total_test_suite_count(); ++i) {
            const testing::TestSuite& suite = *u.GetTestSuite(i);
            if (suite.ad_hoc_test_result().Failed()) std::printf("[  FAILED  ] %s: SetUpTestSuite or TearDownTestSuite\n", suite.name());
        }
        std::fflush(stdout);
    }
    void OnTestProgramEnd(const testing::UnitTest& u) override { printer_->OnTestProgramEnd(u); }

    bool any_not_run() const { return !not_run_.empty(); }

private:
    std::unique_ptr<testing::TestEventListener> printer_;
    std::vector<std::string> not_run_;
};

}  // namespace

int main(int argc, char** argv) {
    testing::InitGoogleMock(&argc, argv);
    testing::TestEventListeners& listeners = testing::UnitTest::GetInstance()->listeners();
    auto* printer = new NoSkipPrinter(listeners.Release(listeners.default_result_printer()));
    listeners.Append(printer);
    const int status = RUN_ALL_TESTS();
    return printer->any_not_run() ? 1 : status;
}
