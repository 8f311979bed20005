/*
 * Turns a stored exception into the program's exit status by rethrowing it and sorting it by type
 * in the catch clauses.
 */
#include "xs/exit_status.hpp"

#include "common/error.hpp"

namespace ruxa::xs {

int exit_status(const std::exception_ptr& e) noexcept {
  try {
    // `e` must hold an exception, as rethrowing a null pointer is undefined.
    std::rethrow_exception(e);
  } catch (const CardError&) {
    return kStatusUsage;
  } catch (const SettingError&) {  // UsageError among them
    return kStatusUsage;
  } catch (const PdfError&) {
    return kStatusFiles;
  } catch (const IoError&) {
    return kStatusFiles;
  } catch (const IntegrationError&) {
    return kStatusIntegration;
  } catch (const ConvergenceError&) {
    return kStatusIntegration;
  } catch (...) {
    return kStatusOther;
  }
}

}  // namespace ruxa::xs
