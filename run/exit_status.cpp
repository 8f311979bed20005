/*
 * Classifies errors by dynamic type, trying casts in order so the first match decides the status.
 */
#include "run/exit_status.hpp"

namespace ruxa {

int exit_status(const Error& e) noexcept {
  // Pointer casts give null on a mismatch; a reference cast would throw and, under noexcept,
  // terminate.
  if (dynamic_cast<const CardError*>(&e) != nullptr) return 2;
  if (dynamic_cast<const SettingError*>(&e) != nullptr) return 2;
  if (dynamic_cast<const IoError*>(&e) != nullptr) return 3;
  if (dynamic_cast<const StopError*>(&e) != nullptr) return 4;
  if (dynamic_cast<const PdfError*>(&e) != nullptr) return 5;
  if (dynamic_cast<const IntegrationError*>(&e) != nullptr) return 6;
  if (dynamic_cast<const ConvergenceError*>(&e) != nullptr) return 7;
  return 1;
}

bool belongs_on_standard_output(const Error& e) noexcept { return dynamic_cast<const Cteq6Error*>(&e) != nullptr; }

}  // namespace ruxa
