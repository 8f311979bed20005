// The compiled core of the Python module ruxa: one call runs ruxa-xs's own
// pieces (its option checks, density set-up, parallel run and output forms)
// on a list of options written as on the command line, with the interpreter
// free to run other Python threads meanwhile.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <atomic>
#include <chrono>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "common/error.hpp"
#include "common/number_text.hpp"
#include "xs/card_mode.hpp"
#include "xs/config.hpp"
#include "xs/output.hpp"
#include "xs/pdf_source.hpp"
#include "xs/run.hpp"
#include "xs/run_energies.hpp"

namespace py = pybind11;

namespace {

struct Texts {
  std::string json, table, csv, warning, log;
};

// Thrown from the progress hook once the caller has been interrupted: the run
// stops after the points under way, without starting the others.
struct Interrupted {};

// The options in command-line form ("--mh", "120,125", ...), checked and run as
// ruxa-xs runs them. A text holding a NUL would be cut short in argv form.
Texts compute(const std::vector<std::string>& options, const std::atomic<bool>& stop) {
  std::vector<const char*> argv{"ruxa-xs"};
  for (const std::string& o : options) {
    if (o.find('\0') != std::string::npos) throw ruxa::xs::UsageError("an option text holds a NUL character");
    argv.push_back(o.c_str());
  }
  const ruxa::xs::ParsedArgs args = ruxa::xs::parse_args(static_cast<int>(argv.size()), argv.data());
  if (args.action != ruxa::xs::ParsedArgs::Action::run) return {{}, args.text, {}, {}, {}};
  const ruxa::xs::RunConfig& c = args.config;
  if (!c.card.empty()) {
    // A classic card, run as ruxa runs it; its warnings and VEGAS progress kept for the caller.
    std::ostringstream log;
    const ruxa::xs::CardResults r = ruxa::xs::run_card(c.card, ruxa::xs::usable_threads(c), log);
    return {ruxa::xs::card_json_text(r), ruxa::xs::card_table_text(r), ruxa::xs::card_csv_text(r), {}, log.str()};
  }
  const ruxa::xs::PdfSource pdf(c.pdf, c.pdf_path, c.ew.mz);
  const ruxa::xs::ExtraSources extra_sources(c, pdf);
  const ruxa::xs::Progress progress = [&stop](std::size_t, std::size_t, double) {
    if (stop.load()) throw Interrupted{};
  };
  // Every energy of --sqrts, then the uncertainties and the distribution, as ruxa-xs runs them.
  ruxa::xs::RunResults r = ruxa::xs::run_energies(c, pdf, extra_sources, progress, nullptr, true);
  ruxa::xs::settle_convergence(c, r);
  Texts t{ruxa::xs::json_text(c, pdf.info(), r), ruxa::xs::table_text(c, pdf.info(), r),
          ruxa::xs::csv_text(c, r), {}, {}};
  if (!r.converged) t.warning = ruxa::xs::precision_note(c, r);
  return t;
}

// Runs compute() on a thread of its own with the interpreter released. The
// calling thread looks for signals every 50 ms, so that Ctrl-C (a notebook's
// interrupt) raises KeyboardInterrupt once the points under way are done.
Texts compute_interruptibly(const std::vector<std::string>& options) {
  std::atomic<bool> stop{false};
  std::future<Texts> work = std::async(std::launch::async, [&] { return compute(options, stop); });
  for (;;) {
    bool done = false;
    {
      py::gil_scoped_release free_interpreter;
      done = work.wait_for(std::chrono::milliseconds(50)) == std::future_status::ready;
    }
    if (done) return work.get();
    if (PyErr_CheckSignals() != 0) {
      stop = true;
      {
        py::gil_scoped_release free_interpreter;
        work.wait();
      }
      try {
        work.get();
      } catch (...) {
        // The interrupt is what the caller sees, not how the run ended.
      }
      throw py::error_already_set();
    }
  }
}

}  // namespace

PYBIND11_MODULE(_ruxa, m) {
  m.doc() = "The compiled core of ruxa: ruxa-xs's option checks, run and output forms.";

  // Errors: a bad option is a ValueError; the rest keep the library's kinds.
  auto error = py::register_exception<ruxa::Error>(m, "Error", PyExc_RuntimeError);
  py::register_exception<ruxa::PdfError>(m, "PdfError", error.ptr());
  // A bad card or setting is bad input: both a ruxa error and a ValueError.
  const py::tuple bad_input = py::make_tuple(error, py::handle(PyExc_ValueError));
  py::register_exception<ruxa::CardError>(m, "CardError", bad_input.ptr());
  py::register_exception<ruxa::SettingError>(m, "SettingError", bad_input.ptr());
  py::register_exception<ruxa::IntegrationError>(m, "IntegrationError", error.ptr());
  py::register_exception<ruxa::ConvergenceError>(m, "ConvergenceError", error.ptr());
  py::register_exception_translator([](std::exception_ptr p) {
    try {
      if (p) std::rethrow_exception(p);
    } catch (const ruxa::xs::UsageError& e) {
      PyErr_SetString(PyExc_ValueError, e.what());
    } catch (const ruxa::IoError& e) {
      PyErr_SetString(PyExc_OSError, e.what());
    }
  });

  m.def(
      "compute",
      [](const std::vector<std::string>& options) {
        const Texts t = compute_interruptibly(options);
        py::dict d;
        d["json"] = t.json;
        d["table"] = t.table;
        d["csv"] = t.csv;
        d["warning"] = t.warning.empty() ? py::object(py::none()) : py::object(py::str(t.warning));
        d["log"] = t.log;
        return d;
      },
      py::arg("options"),
      "Runs ruxa-xs on options in command-line form, with the interpreter free meanwhile and Ctrl-C "
      "stopping it after the points under way; returns its JSON, table and CSV texts, "
      "the warning it would print (None when there is none) and, for a card, what ruxa writes to "
      "standard error (card warnings, VEGAS progress).");
  m.def("version", &ruxa::xs::version_text, "The program's version text.");
}
