// The entry point's mapping of error types to exit status and stream.
#include "run/exit_status.hpp"

#include <gtest/gtest.h>

namespace ruxa {
namespace {

TEST(ExitStatus, EachErrorTypeHasItsStatusAndStream) {
  // Holds a reference to the base type, so the mapping sees the error through Error& and nothing
  // is sliced. The named objects below must outlive the table.
  struct Case {
    const Error& error;
    int status;
    bool on_stdout;
  };
  const Error generic("x");
  const CardError card("x");
  const SettingError setting("x");
  const IoError io("x");
  const StopError stop("x");
  const PdfError pdf("x");
  const Cteq6Error cteq6("x");
  const IntegrationError integration("x");
  const ConvergenceError convergence("x");
  // PdfError and Cteq6Error share status 5 and differ in the stream alone; Cteq6Error is the one
  // case expected on standard output.
  const Case cases[] = {{generic, 1, false}, {card, 2, false}, {setting, 2, false},        {io, 3, false},
                        {stop, 4, false},    {pdf, 5, false},         {cteq6, 5, true},
                        {integration, 6, false}, {convergence, 7, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(exit_status(c.error), c.status) << typeid(c.error).name();
    EXPECT_EQ(belongs_on_standard_output(c.error), c.on_stdout) << typeid(c.error).name();
  }
}

}  // namespace
}  // namespace ruxa
