// The classic program as one process of an MPI job.
#pragma once

#include <filesystem>

namespace ruxa {

class InputPrints;

// Adds what a run of the card reads to `prints`: the card, and the density
// data it names (the CTEQ6 table in `tables`, or every file of the LHAPDF
// set's folder). A card that cannot be read adds only its print: the run
// itself then reports it.
void add_card_inputs(InputPrints& prints, const std::filesystem::path& card, const std::filesystem::path& tables);

// Runs the card of the working folder with every rank of MPI_COMM_WORLD
// (after checking that every rank reads the same card, RUXA_SEED and density
// files as rank 0; otherwise the job ends with an IoError naming the rank and
// the input that differs): rank 0 writes the report, standard output and progress exactly as a
// one-process run; the other ranks evaluate integrand points and write
// nothing. Returns the exit status (that of the job's first failure).
int run_mpi_program(int argc, char** argv);

// True when an MPI launcher started this process (see launched_by_mpi).
bool run_under_mpi();

}  // namespace ruxa
