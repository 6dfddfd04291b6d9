#!/usr/bin/env python3
"""Every figure of the README's performance section, measured in one run and
given as ratios, since the machine may be shared and absolute times age:

  model     a sweep point against one frequency worked out alone; key 7 to
            the finished graph screen as a share of a display frame
  search    the placement search on one core against the same placements
            worked out alone and against a build of another commit when one
            is named, threads against one thread; the peak memory of
            `optimize` over ten thousand and ten million placements, of
            `curve --csv`, and the time from start to menu
  room      the whole room's image sum against a plain loop of as many
            cosines and sines
  place     the whole-room search, threads against one thread
  terminal  key 7 to the last byte of the graph's picture for each picture
            method, as a share of a display frame and against characters

The machine's load is measured beside them.

Usage: report.py [--build DIR] [--baseline DIR] [--write README.md] [--quick]
  --build DIR     the build to measure (default build/release)
  --baseline DIR  a build of another commit, measured in the same run
  --write FILE    replace the text between each part's markers in FILE
  --quick         shorter runs and the small memory grid only, for a check
"""
import argparse, json, os, re, subprocess, sys, tempfile, time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
PARTS = ("model", "search", "room", "place", "terminal")
END = "<!-- figures: end -->"


def begin_marker(part):
    return f"<!-- figures: {part} (bench/report.py writes this part) -->"


# Ten thousand placements, and ten million: 100 floors x 200 sides x 500 rears.
SMALL_GRID = ["--floor", "20..29", "--side", "12..31", "--rear", "6..55"]
LARGE_GRID = ["--room-height", "200", "--floor", "20..119", "--side", "12..211", "--rear", "6..505"]
# A display frame at 60 Hz.
FRAME_S = 1 / 60


def load():
    one, five, _ = os.getloadavg()
    return one, five


def bench(binary, pattern, min_time, repetitions=1):
    """Runs the benchmarks matching pattern; for each, the best of its
    repetitions (the run least disturbed by other work): its time in seconds
    and its counters."""
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        subprocess.run([binary, f"--benchmark_filter={pattern}", f"--benchmark_min_time={min_time}",
                        f"--benchmark_repetitions={repetitions}", f"--benchmark_out={out.name}",
                        "--benchmark_out_format=json"], check=True, stdout=subprocess.DEVNULL)
        data = json.load(open(out.name))
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    best = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        name = b.get("run_name", b["name"])
        record = dict(b)
        record["seconds"] = b["real_time"] * scale[b.get("time_unit", "ns")]
        if name not in best or record["seconds"] < best[name]["seconds"]:
            best[name] = record
    return best


def find(results, prefix):
    for name, record in results.items():
        if name.startswith(prefix):
            return record
    raise KeyError(f"no benchmark {prefix} in the run")


def rate(results, prefix, counter="items_per_second"):
    return find(results, prefix)[counter]


def peak_rss_kb(argv):
    """Runs argv to its end; its peak resident memory in KB (getrusage of the
    child, by GNU time: a child forked from this Python would count the
    Python's own pages in its peak)."""
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rss:
        subprocess.run(["/usr/bin/time", "-o", rss.name, "-f", "%M"] + argv,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(open(rss.name).read().split()[-1])


def start_to_menu_ms(program, runs):
    import terminal_startup
    times = sorted(terminal_startup.run(program)[0] for _ in range(runs))
    return times[len(times) // 2]


def measure(build, quick, parts):
    binary = os.path.join(build, "muravel_bench")
    program = os.path.join(build, "muravel")
    min_time = 0.2 if quick else 1.0
    reps = 1 if quick else 3
    r = {}
    patterns = {
        "model": "BM_ResponseAt$|BM_SweepShigh|BM_SweepUnnamedStep|BM_Key7ToGraph|BM_OpenGraphScreen",
        "search": "BM_PlacementsOneCore|BM_PlacementScaling",
        "room": "BM_RoomResponse|BM_ImagePressureSum|BM_ComplexExponentialLimit",
        "place": "BM_RoomPlace",
        "terminal": "BM_Key7ToPicture",
    }
    for part in parts:
        r.update(bench(binary, patterns[part], min_time, 1 if part == "place" else reps))
        print(f"report.py: {part} measured", file=sys.stderr)
    if "search" in parts:
        mem = {"small": peak_rss_kb([program, "optimize", "--top", "10"] + SMALL_GRID)}
        if not quick:
            mem["large"] = peak_rss_kb([program, "optimize", "--top", "10"] + LARGE_GRID)
        with tempfile.TemporaryDirectory() as scratch:
            mem["curve"] = peak_rss_kb([program, "curve", "--csv", os.path.join(scratch, "curve.csv")])
        r["memory"] = mem
        r["menu_ms"] = start_to_menu_ms(program, 3 if quick else 9)
    return r


def load_line(run):
    before, after, cores = run["before"], run["after"], run["cores"]
    return (f"Measured by `bench/report.py` in one run on a machine of {cores} hardware threads, its load "
            f"average {before[0]:.1f} at the start and {after[0]:.1f} at the end (other work shares it; the "
            f"figures are ratios within the run, each benchmark the best of its repetitions).")


def model_part(new, run):
    alone = find(new, "BM_ResponseAt")["seconds"]
    sweep = find(new, "BM_SweepShigh")
    points = round(sweep["seconds"] * sweep["items_per_second"])
    lines = [load_line(run), "", "| benchmark | what | ratio |", "|---|---|---|"]
    lines.append(f"| `BM_SweepShigh` | a whole SHIGH sweep ({points} points), as key 7, `muravel curve` and a "
                 f"search run it | a point costs {1 / sweep['items_per_second'] / alone:.2f} of one frequency alone "
                 f"(`BM_ResponseAt`) |")
    lines.append(f"| `BM_SweepUnnamedStep` | the same with a step factor of no named resolution: frequencies and "
                 f"gains on the way | {find(new, 'BM_SweepUnnamedStep')['seconds'] / sweep['seconds']:.2f}x "
                 f"`BM_SweepShigh` |")
    for mode, what in (("shigh_640x350", "key 7 to the finished graph screen in memory: mode, frame, grid, labels, "
                                         "legend and the SHIGH curve"),
                       ("shigh_640x200", "the same in the 640x200 mode"),
                       ("shigh_720x348", "the same in the 720x348 mode"),
                       ("med_640x350", "the same at MED")):
        share = find(new, f"BM_Key7ToGraph/{mode}")["seconds"] / FRAME_S
        lines.append(f"| `BM_Key7ToGraph/{mode}` | {what} | {100 * share:.1f}% of a 60 Hz frame |")
    screen = find(new, "BM_OpenGraphScreen")["seconds"] / find(new, "BM_Key7ToGraph/shigh_640x350")["seconds"]
    lines.append(f"| `BM_OpenGraphScreen` | the graph screen alone, without the curve (640x350) | "
                 f"{100 * screen:.0f}% of `BM_Key7ToGraph/shigh_640x350` |")
    return "\n".join(lines)


def search_part(new, base, run):
    one = rate(new, "BM_PlacementsOneCore/")
    plain = rate(new, "BM_PlacementsOneCorePlain/")
    lines = [load_line(run), "", "| what | ratio |", "|---|---|"]
    lines.append(f"| `BM_PlacementsOneCore` against `BM_PlacementsOneCorePlain` (the same 400 placements each worked "
                 f"out alone, as the curve display sweeps a room) | {one / plain:.2f}x |")
    if base:
        pairs = base["pairs"]
        lines.append(f"| `BM_PlacementsOneCore` against the same benchmark of the baseline build, run back to back "
                     f"in {len(pairs)} pairs | {pairs[len(pairs) // 2]:.2f}x (median; {pairs[0]:.2f}x to "
                     f"{pairs[-1]:.2f}x) |")
    scaling = {int(m.group(1)): record["items_per_second"] for name, record in new.items()
               if (m := re.match(r"BM_PlacementScaling/(\d+)/", name))}
    for threads in sorted(t for t in scaling if t != 1 and 1 in scaling):
        speedup = scaling[threads] / scaling[1]
        lines.append(f"| `BM_PlacementScaling/{threads}` against `/1` | {speedup:.2f}x "
                     f"({100 * speedup / threads:.0f}% of linear) |")
    lines.append("")
    mem = new["memory"]
    lines.append("| peak resident memory | this build |" + (" baseline |" if base else ""))
    lines.append("|---|---|" + ("---|" if base else ""))

    def cell(results, key):
        return f" {results['memory'][key] / 1024:.1f} MB |" if key in results["memory"] else " |"

    for what, key in (("`optimize --top 10`, 10 thousand placements", "small"),
                      ("`optimize --top 10`, 10 million placements", "large"), ("`curve --csv FILE`", "curve")):
        if key in mem:
            lines.append(f"| {what} |" + cell(new, key) + (cell(base, key) if base else ""))
        if key == "large" and key in mem:
            growth = lambda results: (f" {(results['memory']['large'] - results['memory']['small']) / 1024:.1f} MB |"
                                      if "large" in results["memory"] else " |")
            lines.append("| difference, 10 million against 10 thousand |" + growth(new) + (growth(base) if base else ""))
    lines.append("")
    menu = f"Start to menu in a pseudo-terminal (medians):"
    if base:
        menu += f" {new['menu_ms'] / base['menu_ms']:.2f} of the baseline build's time."
    else:
        menu += f" {new['menu_ms']:.1f} ms."
    lines.append(menu)
    return "\n".join(lines)


def room_part(new, run):
    limit = rate(new, "BM_ComplexExponentialLimit", "terms_per_s")
    lines = [load_line(run), "", "| benchmark | what | of the limit |", "|---|---|---|"]
    for name, what in (("BM_RoomResponse", "one response: images, gains and the sums"),
                       ("BM_ImagePressureSum", "the sums alone, images and gains built once"),
                       ("BM_ComplexExponentialLimit", "cos and sin of as many phases, nothing else")):
        lines.append(f"| `{name}` | {what} | {rate(new, name, 'terms_per_s') / limit:.2f} |")
    return "\n".join(lines)


def place_part(new, run):
    scaling = sorted((int(r["threads"]), r["items_per_second"]) for name, r in new.items()
                     if name.startswith("BM_RoomPlaceScaling"))
    one = dict(scaling)[1]
    lines = [load_line(run), "", "| threads | speed-up over 1 thread | of linear |", "|---|---|---|"]
    for threads, placements in scaling:
        lines.append(f"| {threads} | {placements / one:.2f} | {100 * placements / one / threads:.0f}% |")
    return "\n".join(lines)


def terminal_part(new, run):
    text = find(new, "BM_Key7ToPicture/text")["seconds"]
    lines = [load_line(run), "", "| method | picture | share of a 60 Hz frame | against characters |",
             "|---|---|---|---|"]
    for case, method, picture in (("sixel_xterm_6x13", "sixel", "480x325 (xterm's 6x13 cells)"),
                                  ("sixel_10x20", "sixel", "800x500 (10x20 cells)"),
                                  ("sixel_native", "sixel", "640x350 (cell size unknown)"),
                                  ("kitty_10x20", "kitty", "800x500 PNG (10x20 cells)"),
                                  ("kitty_native", "kitty", "640x350 PNG (cell size unknown)"),
                                  ("text", "characters", "80x25 cells")):
        seconds = find(new, f"BM_Key7ToPicture/{case}")["seconds"]
        lines.append(f"| {method} | {picture} | {100 * seconds / FRAME_S:.0f}% | {seconds / text:.1f}x |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--baseline")
    parser.add_argument("--write")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--parts", default=",".join(PARTS), help="which parts, comma-separated: " + ", ".join(PARTS))
    args = parser.parse_args()
    parts = [p for p in args.parts.split(",") if p]
    unknown = [p for p in parts if p not in PARTS]
    if unknown:
        parser.error(f"no part named {', '.join(unknown)}; the parts are {', '.join(PARTS)}")
    for build in [args.build] + ([args.baseline] if args.baseline else []):
        if not os.access(os.path.join(build, "muravel_bench"), os.X_OK):
            parser.error(f"{build} holds no muravel_bench; build it with the release preset first")
    run = {"before": load(), "cores": os.cpu_count()}
    new = measure(args.build, args.quick, parts)
    base = measure(args.baseline, args.quick, ["search"]) if args.baseline and "search" in parts else None
    # The one-core figure of both builds, back to back in pairs, so that both
    # builds of a pair meet the same load; the median of the pairs' ratios.
    if base:
        ratios = []
        for _ in range(1 if args.quick else 5):
            pair = [rate(bench(os.path.join(build, "muravel_bench"), "BM_PlacementsOneCore/", 0.5),
                         "BM_PlacementsOneCore/") for build in (args.build, args.baseline)]
            ratios.append(pair[0] / pair[1])
        ratios.sort()
        base["pairs"] = ratios
    run["after"] = load()
    writers = {"model": lambda: model_part(new, run), "search": lambda: search_part(new, base, run),
               "room": lambda: room_part(new, run), "place": lambda: place_part(new, run),
               "terminal": lambda: terminal_part(new, run)}
    texts = {part: writers[part]() for part in parts}
    for part in parts:
        print(f"{begin_marker(part)}\n{texts[part]}\n{END}\n")
    if args.write:
        readme = open(args.write).read()
        for part, text in texts.items():
            begin = begin_marker(part)
            if begin not in readme:
                sys.exit(f"{args.write} has no markers for the {part} figures")
            head, rest = readme.split(begin, 1)
            if END not in rest:
                sys.exit(f"{args.write}: the {part} figures have no end marker")
            _, tail = rest.split(END, 1)
            readme = head + begin + "\n" + text + "\n" + END + tail
        # The whole file is written at once, through a file beside it.
        scratch = args.write + ".new"
        with open(scratch, "w") as out:
            out.write(readme)
        os.replace(scratch, args.write)


if __name__ == "__main__":
    main()
