// ruxa-xs as one process of an MPI job.
#pragma once

#include "xs/run.hpp"

namespace ruxa::xs {

// The program body: integrates the points `share` gives this process (all
// without a share) and writes the outputs when `writes`; returns the status.
using ProgramBody = int (*)(int argc, char** argv, PointShare* share, bool writes);

// Runs `body` on every rank of MPI_COMM_WORLD: the points are dealt out by
// their cost (the same plan on every rank), their results gathered in point order, and
// rank 0 alone writes the outputs, standard output and standard error. The
// exit status is that of the job's first failure; a failure met on one rank
// only is reported by rank 0 with the rank named.
int run_mpi_program(int argc, char** argv, ProgramBody body);

}  // namespace ruxa::xs
