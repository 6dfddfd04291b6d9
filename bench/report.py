#!/usr/bin/env python3
"""The figures of the README's performance section for the response model and
the placement search, measured in one run and given as ratios: the search on
one core against the same placements worked out alone (the plain form, the
curve display's own code), against a build of another commit when one is
named, threads against one thread; the peak memory of `optimize` over ten
thousand and ten million placements; the memory of `curve --csv` and the time
from start to menu. The machine's load is measured beside them, since the
machine may be shared.

Usage: report.py [--build DIR] [--baseline DIR] [--write README.md] [--quick]
  --build DIR     the build to measure (default build/release)
  --baseline DIR  a build of another commit, measured in the same run
  --write FILE    replace the text between the performance markers in FILE
  --quick         shorter runs and the small memory grid only, for a check
"""
import argparse, json, os, re, resource, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
BEGIN = "<!-- performance: begin (bench/report.py writes this part) -->"
END = "<!-- performance: end -->"

# Ten thousand placements, and ten million: 100 floors x 200 sides x 500 rears.
SMALL_GRID = ["--floor", "20..29", "--side", "12..31", "--rear", "6..55"]
LARGE_GRID = ["--room-height", "200", "--floor", "20..119", "--side", "12..211", "--rear", "6..505"]


def load():
    one, five, _ = os.getloadavg()
    return one, five


def bench(binary, pattern, min_time, repetitions=1):
    """Runs the benchmarks matching pattern; their results by name (the
    best of the repetitions: the run least disturbed by other work)."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([binary, f"--benchmark_filter={pattern}", f"--benchmark_min_time={min_time}",
                        f"--benchmark_repetitions={repetitions}", f"--benchmark_out={out.name}",
                        "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL)
        data = json.load(open(out.name))
    best = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = b["run_name"] if "run_name" in b else b["name"]
        rate = b.get("items_per_second")
        if rate is None:
            continue
        best[name] = max(best.get(name, 0.0), rate)
    return best


def peak_rss_kb(argv):
    """Runs argv to its end; its peak resident memory in KB (getrusage of the
    child, by GNU time: a child forked from this Python would count the
    Python's own pages in its peak), its exit code and its time."""
    start = time.monotonic()
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
        status = subprocess.run(["/usr/bin/time", "-o", rss.name, "-f", "%M"] + argv,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode
        peak = int(open(rss.name).read().split()[-1])
    return peak, status, time.monotonic() - start


def start_to_menu_ms(program, runs):
    import terminal_startup
    times = sorted(terminal_startup.run(program)[0] for _ in range(runs))
    return times[len(times) // 2]


def measure(build, quick):
    bench_bin = os.path.join(build, "muravel_bench")
    program = os.path.join(build, "muravel")
    r = {}
    min_time = 0.2 if quick else 1.0
    reps = 1 if quick else 3
    r.update(bench(bench_bin, "BM_PlacementsOneCore|BM_SweepShigh|BM_ResponseAt$", min_time, reps))
    r.update(bench(bench_bin, "BM_PlacementScaling", min_time, reps))
    mem = {}
    mem["small"] = peak_rss_kb([program, "optimize", "--top", "10"] + SMALL_GRID)
    if not quick:
        mem["large"] = peak_rss_kb([program, "optimize", "--top", "10"] + LARGE_GRID)
    with tempfile.TemporaryDirectory() as scratch:
        mem["curve"] = peak_rss_kb([program, "curve", "--csv", os.path.join(scratch, "curve.csv")])
    r["memory"] = mem
    r["menu_ms"] = start_to_menu_ms(program, 3 if quick else 9)
    return r


def find(results, prefix):
    for name, rate in results.items():
        if name.startswith(prefix):
            return rate
    return None


def report(new, base, before, after, cores):
    lines = []
    one = find(new, "BM_PlacementsOneCore/")
    plain = find(new, "BM_PlacementsOneCorePlain/")
    lines.append(f"Measured by `bench/report.py` in one run on a machine of {cores} hardware threads, its load "
                 f"average {before[0]:.1f} at the start and {after[0]:.1f} at the end (other work shares it; the "
                 f"figures are ratios within the run, the best of the repetitions).")
    lines.append("")
    lines.append("| what | ratio |")
    lines.append("|---|---|")
    lines.append(f"| `BM_PlacementsOneCore` against `BM_PlacementsOneCorePlain` (the same 400 placements each worked "
                 f"out alone, as the curve display sweeps a room) | {one / plain:.2f}x |")
    if base:
        base_one = find(base, "BM_PlacementsOneCore/")
        lines.append(f"| `BM_PlacementsOneCore` against the same benchmark of the baseline build | "
                     f"{one / base_one:.2f}x |")
    scaling = {int(m.group(1)): rate for name, rate in new.items()
               if (m := re.match(r"BM_PlacementScaling/(\d+)/", name))}
    if 1 in scaling:
        for threads in sorted(scaling):
            if threads == 1:
                continue
            speedup = scaling[threads] / scaling[1]
            lines.append(f"| `BM_PlacementScaling/{threads}` against `/1` | {speedup:.2f}x "
                         f"({100 * speedup / threads:.0f}% of linear) |")
    lines.append("")
    mem = new["memory"]
    lines.append("| peak resident memory | this build |" + (" baseline |" if base else ""))
    lines.append("|---|---|" + ("---|" if base else ""))

    def row(what, key):
        if key not in mem:
            return
        cell = f"{mem[key][0] / 1024:.1f} MB"
        other = f" {base['memory'][key][0] / 1024:.1f} MB |" if base and key in base["memory"] else (" |" if base else "")
        lines.append(f"| {what} | {cell} |" + other)

    row("`optimize --top 10`, 10 thousand placements", "small")
    row("`optimize --top 10`, 10 million placements", "large")
    if "large" in mem:
        lines.append(f"| difference, 10 million against 10 thousand | "
                     f"{(mem['large'][0] - mem['small'][0]) / 1024:.1f} MB |" +
                     (f" {(base['memory']['large'][0] - base['memory']['small'][0]) / 1024:.1f} MB |"
                      if base and "large" in base["memory"] else (" |" if base else "")))
    row("`curve --csv FILE`", "curve")
    lines.append("")
    menu = f"start to menu in a pseudo-terminal: {new['menu_ms']:.1f} ms"
    if base:
        menu += f", the baseline build {base['menu_ms']:.1f} ms"
    lines.append(menu + " (medians).")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--baseline")
    parser.add_argument("--write")
    parser.add_argument("--quick", action="store_true")
    args = parser.parse_args()
    before = load()
    new = measure(args.build, args.quick)
    base = measure(args.baseline, args.quick) if args.baseline else None
    # The one-core figure of both builds once more, back to back, so that both
    # meet the same load.
    if base:
        for _ in range(2):
            for build, results in ((args.build, new), (args.baseline, base)):
                again = bench(os.path.join(build, "muravel_bench"), "BM_PlacementsOneCore/", 1.0)
                for name, rate in again.items():
                    results[name] = max(results.get(name, 0.0), rate)
    after = load()
    text = report(new, base, before, after, os.cpu_count())
    print(text)
    if args.write:
        readme = open(args.write).read()
        if BEGIN not in readme or END not in readme:
            sys.exit(f"{args.write} has no performance markers")
        head, rest = readme.split(BEGIN, 1)
        _, tail = rest.split(END, 1)
        open(args.write, "w").write(head + BEGIN + "\n" + text + "\n" + END + tail)


if __name__ == "__main__":
    main()
