// The classic program as one process of an MPI job.
#pragma once

namespace ruxa {

// Runs the card of the working folder with every rank of MPI_COMM_WORLD:
// rank 0 writes the report, standard output and progress exactly as a
// one-process run; the other ranks evaluate integrand points and write
// nothing. Returns the exit status (that of the job's first failure).
int run_mpi_program(int argc, char** argv);

// True when an MPI launcher started this process (see launched_by_mpi).
bool run_under_mpi();

}  // namespace ruxa
