#!/usr/bin/env bash
# Speed-up of both programs on 1, 2, 4, 8 ranks of this machine (one thread
# per rank, each rank bound to a core), with every output checked against the
# one-rank output. Each count runs REPEAT times (default 3); the best wall time,
# the spread (slowest - best) and the speed-up of the best times are printed
# ("0.87 N": the speed-up over the rank count N; the goal is 0.8 N).
# - start-up: what every MPI run pays before and after its work, in three
#   steps: mpirun starting /bin/true (the launcher alone); ruxa-xs --version
#   under mpirun (MPI_Init, the ranks' comparison of their inputs,
#   MPI_Finalize: an MPI program that does nothing); the classic program on a
#   card of one point and 20 VEGAS points (the above and the program's own
#   start: card, tables, output). When the last two agree, the program adds
#   nothing to OpenMPI's own start-up;
# - ceiling: N copies of the one-process classic program at once, each on its
#   own core, against one alone (N t1 / tN): the throughput of N cores of
#   this machine (shared caches, memory, clock, the host of a virtual
#   machine), the most any speed-up on N ranks can reach here;
# - classic: the long scan bench/long-scan.in (six masses, NCALL 60000, ITMX 5,
#   270 VEGAS iterations of about 10 ms on one core); besides the speed-up,
#   the speed-up of the time after the start-up (each count's time less its
#   start-up time), what a longer run approaches; with --long also the same
#   scan with NCALL 600000;
# - ruxa-xs: 16 masses, W+H, W-H and ZH at NNLO with 7 scale pairs (32 points);
#   and (unless --no-skewed) an NLO scan with --pdf-uncertainty: 32 points and
#   32 sets of CT14nlo's 57 members, 64 tasks whose costs differ sixfold
#   (0.04 s and 0.23 s on one core), all shared among the ranks.
# - threads: with --hybrid, each program on one rank of 8 threads against 2 ranks
#   of 4 threads (each rank bound to its 4 cores). The classic program's
#   ranks of several threads keep one team of threads for a whole VEGAS
#   iteration, so that no chunk wakes sleeping threads; their workers' chunks
#   are at least RUXA_MPI_GRAIN times those of one-thread ranks per thread
#   (default 4; 1 is the chunking of one-thread ranks). On idle cores the long
#   scan takes 0.58 s on 2 x 4 against 0.54 s on 1 x 8 (0.93); with a parallel
#   region per chunk on the workers it took 0.69-0.71 s (0.79-0.81), 0.63 s
#   with GOMP_SPINCOUNT=100000 in the environment.
# Usage: bench/time-mpi.sh [--long] [--no-skewed] [--no-xs] [--no-classic] [--no-ranks] [--no-ceiling] [--hybrid]
#          [MPI build folder, or a folder holding the two programs (default build-mpi)] [rank counts (default "1 2 4 8")]
# Environment: REPEAT (runs per count), CPUS (the cores to run on, e.g. 3-10:
# pick cores that look idle on a shared machine; default: all; rank r of t
# threads is bound with taskset to the r-th t of them), MPIRUN_OPTIONS (extra
# mpirun options, e.g. "--mca pml ob1"). Before each figure the busy share
# of the chosen cores over the last second is printed: figures taken while
# other work ran on them are not speed-ups of this program.
set -euo pipefail
long=0
skewed=1
ceiling=1
xs=1
classic=1
ranks=1
hybrid=0
while [[ "${1:-}" == --* ]]; do
  case "$1" in
    --long) long=1 ;;
    --no-skewed) skewed=0 ;;
    --no-ceiling) ceiling=0 ;;
    --no-xs) xs=0 ;;
    --no-classic) classic=0 ;;
    --no-ranks) ranks=0 ;;
    --hybrid) hybrid=1 ;;
    *) echo "time-mpi.sh: unknown option $1" >&2; exit 2 ;;
  esac
  shift
done
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$(realpath "${1:-$root/build-mpi}")"
counts="${2:-1 2 4 8}"
repeat="${REPEAT:-3}"
options="${MPIRUN_OPTIONS:-}"
pdfdata="$root/../shared/pdfdata"
if [[ -f "$build/CMakeCache.txt" ]]; then cmake --build "$build" --target ruxa ruxa-xs >/dev/null; fi
cpus="${CPUS:-0-$(($(nproc) - 1))}"
# The chosen cores one by one: rank r of t threads runs on cores[r*t .. r*t+t-1].
cores=""
for part in ${cpus//,/ }; do
  if [[ "$part" == *-* ]]; then cores+=" $(seq -s ' ' "${part%-*}" "${part#*-}")"; else cores+=" $part"; fi
done
export RUXA_BENCH_CORES="$cores"
work="$(mktemp -d "${TMPDIR:-/tmp}/ruxa-time-mpi-XXXXXX")"
trap 'rm -rf "$work"' EXIT
# mpirun binds every rank to the chosen cores (--cpu-set, --bind-to core) and
# bind.sh narrows each rank to its own: OpenMPI's MPI_Init and MPI_Finalize
# take 0.13 s longer on 8 ranks that it started unbound (--bind-to none),
# 0.27 s against 0.15 s, a bare MPI_Init/MPI_Finalize program alike.
cat >"$work/bind.sh" <<'EOF2'
#!/usr/bin/env bash
# bind.sh <threads> <command...>: this rank on its own cores of RUXA_BENCH_CORES.
t="$1"
shift
r="${OMPI_COMM_WORLD_RANK:-0}"
read -ra c <<<"$RUXA_BENCH_CORES"
mine="${c[*]:$((r * t)):$t}"
[[ -n "$mine" ]] || { echo "bind.sh: no cores left for rank $r" >&2; exit 1; }
exec taskset -c "${mine// /,}" "$@"
EOF2
chmod +x "$work/bind.sh"
first="$(echo $counts | cut -d' ' -f1)"
# shellcheck disable=SC2086
mpi() { local np="$1"; shift; mpirun --allow-run-as-root --cpu-set "$cpus" --bind-to core $options -np "$np" "$work/bind.sh" 1 "$@"; }
# hybrid_mpi <ranks> <threads> <command...>: ranks of that many cores each.
# shellcheck disable=SC2086
hybrid_mpi() {
  local np="$1" t="$2"
  shift 2
  mpirun --allow-run-as-root --cpu-set "$cpus" --bind-to core $options -np "$np" "$work/bind.sh" "$t" "$@"
}
# The busy share (%) of the chosen cores (all when CPUS is unset) over one second.
busy() {
  local list
  list=$(python3 - "$cpus" <<'PY'
import sys, time
spec = sys.argv[1]
def cores(spec):
    out = []
    for part in spec.split(","):
        if not part:
            continue
        a, _, b = part.partition("-")
        out += range(int(a), int(b or a) + 1)
    return out
def sample():
    t = {}
    for line in open("/proc/stat"):
        f = line.split()
        if f[0].startswith("cpu") and f[0] != "cpu":
            v = list(map(int, f[1:]))
            t[int(f[0][3:])] = (sum(v), v[3] + v[4])
    return t
a = sample(); time.sleep(1); b = sample()
want = cores(spec) if spec else sorted(a)
busy = [100.0 * (1 - (b[c][1] - a[c][1]) / max(1, b[c][0] - a[c][0])) for c in want]
print(" ".join("%d" % x for x in busy), "(mean %.0f %%)" % (sum(busy) / len(busy)))
PY
)
  echo "  busy % of the cores $cpus before: $list"
}
now() { date +%s.%N; }
# The fixed cost of each count, by kind: STARTUP_LABEL=<kind> records a
# measure's times as that kind's; STARTUP_OF=<kind> subtracts them (the
# "after start-up" column).
declare -A startup=()
STARTUP_LABEL=""
echo "load: $(uptime | sed 's/.*load average/load average/'); cores $cpus, each rank bound to its own; mpirun $options; $repeat runs per count"

# measure [--no-speed-up] <label> <output file> <command...>: runs the command (with NP set)
# REPEAT times for every count, checks the output against the first count's, prints the figures.
measure() {
  local speed_up=1
  if [[ "$1" == --no-speed-up ]]; then speed_up=0; shift; fi
  local label="$1" output="$2"
  shift 2
  echo "$label"
  local base=""
  for n in ${COUNTS:-$counts}; do
    busy
    local best="" worst=""
    for _ in $(seq "$repeat"); do
      local start t
      start=$(now)
      NP=$n "$@"
      t=$(echo "$(now) - $start" | bc -l)
      if [[ -z "$best" ]] || (($(echo "$t < $best" | bc -l))); then best=$t; fi
      if [[ -z "$worst" ]] || (($(echo "$t > $worst" | bc -l))); then worst=$t; fi
    done
    [[ -z "$base" ]] && base=$best
    # The start-up of this count (measured first for the classic program).
    local kind="${STARTUP_OF:-}" one="${FIRST:-$first}"
    local up="" up1=""
    if [[ -n "$kind" ]]; then
      up="${startup[$kind:$n]:-}"
      up1="${startup[$kind:$one]:-}"
    fi
    [[ -n "$STARTUP_LABEL" ]] && startup[$STARTUP_LABEL:$n]=$best
    local same=identical
    cmp -s "$work/$output.${FIRST:-$first}" "$work/$output.$n" || same=DIFFERENT
    local s
    s=$(echo "$base / $best" | bc -l)
    # THROUGHPUT=1: N runs' work in the time of N copies against one run alone.
    [[ -n "${THROUGHPUT:-}" ]] && s=$(echo "$n * $base / $best" | bc -l)
    printf "ranks %-3s %7.2f s  (spread %4.2f s)" "$n" "$best" "$(echo "$worst - $best" | bc -l)"
    if [[ $speed_up -eq 1 && "$n" == *x* ]]; then
      printf "  speed against the first %5.2f" "$s"
    elif [[ $speed_up -eq 1 ]]; then
      printf "  speed-up %5.2f  (%4.2f N)" "$s" "$(echo "$s / $n" | bc -l)"
      if [[ -z "${THROUGHPUT:-}" && -n "$up" && -n "$up1" ]]; then
        local w
        w=$(echo "($base - $up1) / ($best - $up)" | bc -l)
        printf "  after start-up %5.2f (%4.2f N)" "$w" "$(echo "$w / $n" | bc -l)"
      fi
    fi
    printf "  output %s\n" "$same"
    [[ "$same" == identical ]] || exit 1
  done
}

# classic <card>: the classic program on NP ranks in a fresh folder; the report is kept.
classic() {
  local dir="$work/classic-$NP"
  rm -rf "$dir"
  mkdir -p "$dir"
  cp "$1" "$dir/ruxa.in"
  for t in "$pdfdata"/cteq6/*.tbl; do ln -s "$t" "$dir/"; done
  if [[ -n "${HYBRID:-}" ]]; then
    # HYBRID=<ranks>x<threads>; NP names the output only
    (cd "$dir" && RUXA_THREADS=${HYBRID#*x} hybrid_mpi "${HYBRID%x*}" "${HYBRID#*x}" "$build/ruxa" </dev/null >/dev/null 2>&1)
  else
    (cd "$dir" && RUXA_THREADS=1 mpi "$NP" "$build/ruxa" </dev/null >/dev/null 2>&1)
  fi
  cp "$dir/ruxa.out" "$work/$(basename "$1").$NP"
}

# The launcher alone, and an MPI program that does nothing but start and end.
launcher() { mpi "$NP" /bin/true && echo done >"$work/launcher.$NP"; }
mpi_only() { mpi "$NP" "$build/ruxa-xs" --version >"$work/mpi-only.$NP"; }
# ceiling_copies <card>: NP copies of the one-process classic program at once,
# copy r on the r-th core; the time is that of the last to end.
ceiling_copies() {
  local r pids=()
  read -ra c <<<"$RUXA_BENCH_CORES"
  for ((r = 0; r < NP; r++)); do
    local dir="$work/copy-$r"
    rm -rf "$dir"
    mkdir -p "$dir"
    cp "$1" "$dir/ruxa.in"
    for t in "$pdfdata"/cteq6/*.tbl; do ln -s "$t" "$dir/"; done
    (cd "$dir" && RUXA_THREADS=1 taskset -c "${c[$r]}" "$build/ruxa" </dev/null >/dev/null 2>&1) &
    pids+=($!)
  done
  wait "${pids[@]}"
  cp "$work/copy-0/ruxa.out" "$work/ceiling.$NP"
}

if [[ $classic -eq 1 && $ranks -eq 1 ]]; then
  sed -e 's/^NMASS .*/NMASS     1/' -e 's/^NCALL .*/NCALL     20/' -e 's/^ITMX .*/ITMX      1/' \
    "$root/bench/long-scan.in" >"$work/start-up"
  measure --no-speed-up "start-up 1: mpirun starting /bin/true (the launcher)" launcher launcher
  STARTUP_LABEL=mpi measure --no-speed-up "start-up 2: ruxa-xs --version (MPI_Init, comparing the inputs, MPI_Finalize)" mpi-only mpi_only
  STARTUP_LABEL=classic measure --no-speed-up "start-up 3: the classic program, one point, 20 VEGAS points" start-up classic "$work/start-up"
  if [[ $ceiling -eq 1 ]]; then
    THROUGHPUT=1 measure "ceiling: N copies of the one-process classic program on bench/long-scan.in at once (N t1 / tN)" \
      ceiling ceiling_copies "$root/bench/long-scan.in"
  fi
  STARTUP_OF=classic measure "classic: bench/long-scan.in" long-scan.in classic "$root/bench/long-scan.in"
  if [[ $long -eq 1 ]]; then
    sed 's/^NCALL .*/NCALL     600000/' "$root/bench/long-scan.in" >"$work/long-scan-600000"
    STARTUP_OF=classic measure "classic: bench/long-scan.in with NCALL 600000" long-scan-600000 classic "$work/long-scan-600000"
  fi
fi

export LHAPDF_DATA_PATH="$pdfdata/lhapdf"
xs_args=(--mh 110:185:16 --process W+H,W-H,ZH --order NNLO --scales 7 --quiet)
skewed_args=(--mh 110:185:16 --process W+H,W-H,ZH --pdf-uncertainty --precision 1e-5 --quiet)
# xs_scan <name> <arguments...>: ruxa-xs on NP ranks (or HYBRID); the CSV is kept,
# standard error shown only when the run fails (NNLO with CT14nlo warns on every run).
xs_scan() {
  local name="$1" status=0
  shift
  if [[ -n "${HYBRID:-}" ]]; then
    hybrid_mpi "${HYBRID%x*}" "${HYBRID#*x}" "$build/ruxa-xs" "$@" --threads "${HYBRID#*x}" \
      --csv "$work/$name.$NP" >/dev/null 2>"$work/$name.err" || status=$?
  else
    mpi "$NP" "$build/ruxa-xs" "$@" --threads 1 --csv "$work/$name.$NP" >/dev/null 2>"$work/$name.err" || status=$?
  fi
  if [[ $status -ne 0 ]]; then
    cat "$work/$name.err" >&2
    return $status
  fi
}
if [[ $xs -eq 1 && $ranks -eq 1 ]]; then
  # The fixed cost of a ruxa-xs run: the start-up of an MPI program (without
  # --no-classic), or with --pdf-uncertainty one point of low precision,
  # most of it reading the set's 57 members, which every rank does.
  STARTUP_OF=mpi measure "ruxa-xs: ${xs_args[*]} (32 points, 16 masses of g g -> Z H)" xs xs_scan xs "${xs_args[@]}"
  if [[ $skewed -eq 1 ]]; then
    STARTUP_LABEL=members measure --no-speed-up "ruxa-xs fixed cost: --mh 125 --process ZH --pdf-uncertainty --precision 1e-1 (reading the members)" \
      members xs_scan members --mh 125 --process ZH --pdf-uncertainty --precision 1e-1 --quiet
    STARTUP_OF=members measure "ruxa-xs: ${skewed_args[*]} (32 points, 32 member sets)" skewed xs_scan skewed "${skewed_args[@]}"
  fi
fi

# hybrid <label> <output> <command>: one rank of 8 threads, then 2 ranks of 4.
hybrid() {
  local label="$1" output="$2" cmd="$3"
  run_hybrid() { case "$NP" in 1x8) HYBRID=1x8 "$@" ;; 2x4) HYBRID=2x4 "$@" ;; esac; }
  COUNTS="1x8 2x4" FIRST=1x8 measure "$label: 1 rank x 8 threads, then 2 ranks x 4 threads" "$output" run_hybrid "$cmd" "${@:4}"
}
if [[ $hybrid -eq 1 ]]; then
  [[ $classic -eq 1 ]] && hybrid "classic: bench/long-scan.in" long-scan.in classic "$root/bench/long-scan.in"
  [[ $xs -eq 1 ]] && hybrid "ruxa-xs" xs xs_scan xs "${xs_args[@]}"
fi
