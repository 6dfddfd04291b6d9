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
  room      the whole room's image sum against the machine's vector limit
            (a loop of as many sines and cosines in the vector form the sum
            uses) and against the sum as written, one C library sine and
            cosine a term
  place     the whole-room search, the side walls alike (one speaker's sums
            serve both) against unlike, threads against one thread; the
            subwoofer search's trial of a setting against one image sum
  terminal  key 7 to the last byte of the graph's picture for each picture
            method, as a share of a display frame and against characters

A ratio of two benchmarks that run on one thread is measured with both
running at the same time, each pinned to a core of its own (the two idlest
when the run starts), the cores swapped from one pair of runs to the next: on
a shared machine both sides then meet the same load, which runs one after the
other do not. The figure is the median of the pairs, their range beside it.
The machine's load is measured beside them.

Usage: report.py [--build DIR] [--baseline DIR] [--write README.md] [--quick] [--cores A,B]
  --build DIR     the build to measure (default build/release)
  --baseline DIR  a build of another commit, measured in the same run
  --write FILE    replace the text between each part's markers in FILE
  --quick         shorter runs, one pair of each, and the small memory grid
                  only, for a check
  --cores A,B     the two cores the pairs run on, in place of the idlest two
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


def records_of(path):
    """The benchmarks of a JSON output file, by name: each record with its
    time per iteration in seconds."""
    data = json.load(open(path))
    scale = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
    out = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        record = dict(b)
        record["seconds"] = b["real_time"] * scale[b.get("time_unit", "ns")]
        out[b.get("run_name", b["name"])] = record
    return out


def idlest_cores(count=2):
    """The count processors this script may run on that were idlest over
    half a second, from /proc/stat; the last ones allowed where it cannot
    be read."""
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < count:
        sys.exit(f"report.py: the pairs need {count} processors, {len(allowed)} allowed")

    def snapshot():
        times = {}
        with open("/proc/stat") as stat:
            for line in stat:
                m = re.match(r"cpu(\d+) (.*)", line)
                if m:
                    v = [int(x) for x in m.group(2).split()]
                    times[int(m.group(1))] = (v[3] + v[4], sum(v))
        return times

    try:
        before = snapshot()
        time.sleep(0.5)
        after = snapshot()
    except OSError:
        return allowed[-count:]
    idle = {c: (after[c][0] - before[c][0]) / max(1, after[c][1] - before[c][1])
            for c in allowed if c in before and c in after}
    chosen = sorted(idle, key=lambda c: (-idle[c], c))[:count]
    return chosen if len(chosen) == count else allowed[-count:]


class Pairs:
    """Ratios of two one-thread benchmarks, both sides running at once on
    cores of their own, the cores swapped each pair."""

    def __init__(self, cores, pairs, min_time):
        self.cores, self.pairs, self.min_time = cores, pairs, min_time

    def run(self, a, b):
        """a and b: (binary, name) of one benchmark each. The records of
        every pair: a list of (a's record, b's record)."""
        results = []
        for i in range(self.pairs):
            cores = self.cores if i % 2 == 0 else self.cores[::-1]
            with tempfile.TemporaryDirectory() as scratch:
                running = []
                for (binary, name), core, side in zip((a, b), cores, "ab"):
                    out = os.path.join(scratch, side + ".json")
                    running.append((subprocess.Popen(
                        ["taskset", "-c", str(core), binary, f"--benchmark_filter=^{re.escape(name)}$",
                         f"--benchmark_min_time={self.min_time}", f"--benchmark_out={out}",
                         "--benchmark_out_format=json"], stdout=subprocess.DEVNULL), out, name))
                pair = []
                for process, out, name in running:
                    if process.wait() != 0:
                        sys.exit(f"report.py: {name} failed")
                    records = records_of(out)
                    if name not in records:
                        sys.exit(f"report.py: no benchmark {name} in its run")
                    pair.append(records[name])
                results.append(tuple(pair))
        return results

    def ratio(self, a, b, value):
        """The median and range over the pairs of value(a's record) /
        value(b's record)."""
        ratios = sorted(value(ra) / value(rb) for ra, rb in self.run(a, b))
        return {"median": ratios[len(ratios) // 2], "low": ratios[0], "high": ratios[-1], "pairs": len(ratios)}


def per_second(counter):
    return lambda record: record[counter]


def per_iteration(record):
    return 1.0 / record["seconds"]


def shown(r, digits=2):
    if r["pairs"] == 1:
        return f"{r['median']:.{digits}f}x"
    return f"{r['median']:.{digits}f}x ({r['low']:.{digits}f}x to {r['high']:.{digits}f}x)"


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


# What each part runs alone: its figures against a display frame, threads
# against one thread, and what its paired ratios name.
ALONE = {
    "model": "BM_Key7ToGraph",
    "search": "BM_PlacementScaling",
    "room": "BM_VectorSinCosLimit",
    "place": "BM_RoomPlaceScaling",
    "terminal": "BM_Key7ToPicture",
}
TERMINAL_CASES = (("sixel_xterm_6x13", "sixel", "480x325 (xterm's 6x13 cells)"),
                  ("sixel_10x20", "sixel", "800x500 (10x20 cells)"),
                  ("sixel_native", "sixel", "640x350 (cell size unknown)"),
                  ("kitty_10x20", "kitty", "800x500 PNG (10x20 cells)"),
                  ("kitty_native", "kitty", "640x350 PNG (cell size unknown)"))


def measure(build, quick, parts, pairs, baseline=None):
    binary = os.path.join(build, "muravel_bench")
    program = os.path.join(build, "muravel")
    min_time = 0.2 if quick else 1.0
    reps = 1 if quick else 3
    r = {}
    for part in parts:
        r.update(bench(binary, ALONE[part], min_time, 1 if part == "place" else reps))
        own = lambda name: (binary, name)
        if part == "model":
            # A point's time against one frequency's alone; the variant's time
            # against the named resolution's; the screen's time against key 7's.
            r["sweep_point"] = pairs.ratio(own("BM_ResponseAt"), own("BM_SweepShigh"),
                                           lambda rec: rec.get("items_per_second", 1.0 / rec["seconds"]))
            r["unnamed_step"] = pairs.ratio(own("BM_SweepShigh"), own("BM_SweepUnnamedStep"), per_iteration)
            r["open_screen"] = pairs.ratio(own("BM_Key7ToGraph/shigh_640x350/manual_time"), own("BM_OpenGraphScreen"),
                                           per_iteration)
        elif part == "search":
            r["one_core"] = pairs.ratio(own("BM_PlacementsOneCore/real_time"),
                                        own("BM_PlacementsOneCorePlain/real_time"), per_second("items_per_second"))
            if baseline:
                r["baseline"] = pairs.ratio(own("BM_PlacementsOneCore/real_time"),
                                            (os.path.join(baseline, "muravel_bench"),
                                             "BM_PlacementsOneCore/real_time"), per_second("items_per_second"))
            r.update(memory_and_start(program, quick))
        elif part == "room":
            terms = per_second("terms_per_s")
            limit = own("BM_VectorSinCosLimit/real_time")
            r["room_pairs"] = {name: pairs.ratio(own(name + "/real_time"), limit, terms)
                               for name in ["BM_RoomResponse", "BM_ImagePressureSum", "BM_ImagePressureSumReference"]
                               + [f"BM_ImagePressureSumForm/{form}" for form in forms_of(binary)]}
            r["room_reference"] = pairs.ratio(own("BM_ImagePressureSum/real_time"),
                                              own("BM_ImagePressureSumReference/real_time"), terms)
            r["late"] = pairs.ratio(own("BM_LateReflections/real_time"), own("BM_LateReflectionsExact/real_time"),
                                    per_second("images_per_s"))
            if baseline:
                r["late_baseline"] = pairs.ratio(own("BM_LateReflections/real_time"),
                                                 (os.path.join(baseline, "muravel_bench"),
                                                  "BM_LateReflections/real_time"), per_second("images_per_s"))
        elif part == "place":
            r["mirror"] = pairs.ratio(own("BM_RoomPlaceOneCore/real_time"),
                                      own("BM_RoomPlaceOneCoreSidesUnlike/real_time"), per_second("items_per_second"))
            r["sub_trial"] = pairs.ratio(own("BM_SubTrial/real_time"), own("BM_SubImageSum/real_time"),
                                         per_second("items_per_second"))
        elif part == "terminal":
            # Times: the text's speed against the picture's.
            r["against_text"] = {case: pairs.ratio(own("BM_Key7ToPicture/text/manual_time"),
                                                   own(f"BM_Key7ToPicture/{case}/manual_time"), per_iteration)
                                 for case, _, _ in TERMINAL_CASES}
        print(f"report.py: {part} measured", file=sys.stderr)
    return r


def memory_and_start(program, quick):
    """The peak memory of `optimize` over the small grid (and the large one)
    and of `curve --csv`, and the median time from start to menu."""
    mem = {"small": peak_rss_kb([program, "optimize", "--top", "10"] + SMALL_GRID)}
    if not quick:
        mem["large"] = peak_rss_kb([program, "optimize", "--top", "10"] + LARGE_GRID)
    with tempfile.TemporaryDirectory() as scratch:
        mem["curve"] = peak_rss_kb([program, "curve", "--csv", os.path.join(scratch, "curve.csv")])
    return {"memory": mem, "menu_ms": start_to_menu_ms(program, 3 if quick else 9)}


def forms_of(binary):
    """The forms of the image sum the processor has, as the benchmark lists them."""
    listed = subprocess.run([binary, "--benchmark_list_tests=true", "--benchmark_filter=BM_ImagePressureSumForm/"],
                            check=True, capture_output=True, text=True).stdout
    return [m.group(1) for m in re.finditer(r"BM_ImagePressureSumForm/(\w+)/real_time", listed)]


def load_line(run):
    before, after, cores = run["before"], run["after"], run["cores"]
    return (f"Measured by `bench/report.py` in one run on a machine of {cores} hardware threads, its load "
            f"average {before[0]:.1f} at the start and {after[0]:.1f} at the end (other work shares it). A ratio "
            f"of two one-thread benchmarks is the median of {run['pairs']} pairs of runs at the same time on cores "
            f"{run['pinned'][0]} and {run['pinned'][1]}, swapped each pair (their range in brackets); a share of a "
            f"frame or of one thread's speed is the best of the benchmark's repetitions.")


def model_part(new, run):
    sweep = find(new, "BM_Key7ToGraph/shigh_640x350")
    lines = [load_line(run), "", "| benchmark | what | ratio |", "|---|---|---|"]
    point = new["sweep_point"]
    lines.append(f"| `BM_SweepShigh` | a whole SHIGH sweep, as key 7, `muravel curve` and a search run it | a point "
                 f"costs {point['median']:.2f} of one frequency alone (`BM_ResponseAt`; "
                 f"{point['low']:.2f} to {point['high']:.2f}) |")
    lines.append(f"| `BM_SweepUnnamedStep` | the same with a step factor of no named resolution: frequencies and "
                 f"gains on the way | {shown(new['unnamed_step'])} the time of `BM_SweepShigh` |")
    for mode, what in (("shigh_640x350", "key 7 to the finished graph screen in memory: mode, frame, grid, labels, "
                                         "legend and the SHIGH curve"),
                       ("shigh_640x200", "the same in the 640x200 mode"),
                       ("shigh_720x348", "the same in the 720x348 mode"),
                       ("med_640x350", "the same at MED")):
        share = find(new, f"BM_Key7ToGraph/{mode}")["seconds"] / FRAME_S
        lines.append(f"| `BM_Key7ToGraph/{mode}` | {what} | {100 * share:.1f}% of a 60 Hz frame |")
    screen = new["open_screen"]
    lines.append(f"| `BM_OpenGraphScreen` | the graph screen alone, without the curve (640x350) | "
                 f"{100 * screen['median']:.0f}% of `BM_Key7ToGraph/shigh_640x350` "
                 f"({100 * screen['low']:.0f}% to {100 * screen['high']:.0f}%) |")
    del sweep
    return "\n".join(lines)


def search_part(new, base, run):
    base_memory = base["memory"] if base else None
    lines = [load_line(run), "", "| what | ratio |", "|---|---|"]
    lines.append(f"| `BM_PlacementsOneCore` against `BM_PlacementsOneCorePlain` (the same 400 placements each worked "
                 f"out alone, as the curve display sweeps a room) | {shown(new['one_core'])} |")
    if "baseline" in new:
        lines.append(f"| `BM_PlacementsOneCore` against the same benchmark of the baseline build | "
                     f"{shown(new['baseline'])} |")
    scaling = {int(m.group(1)): record["items_per_second"] for name, record in new.items()
               if isinstance(record, dict) and (m := re.match(r"BM_PlacementScaling/(\d+)/", name))}
    for threads in sorted(t for t in scaling if t != 1 and 1 in scaling):
        speedup = scaling[threads] / scaling[1]
        lines.append(f"| `BM_PlacementScaling/{threads}` against `/1` (120 000 placements) | {speedup:.2f}x "
                     f"({100 * speedup / threads:.0f}% of linear) |")
    lines.append("")
    mem = new["memory"]
    lines.append("| peak resident memory | this build |" + (" baseline |" if base_memory else ""))
    lines.append("|---|---|" + ("---|" if base_memory else ""))

    def cell(memory, key):
        return f" {memory[key] / 1024:.1f} MB |" if key in memory else " |"

    for what, key in (("`optimize --top 10`, 10 thousand placements", "small"),
                      ("`optimize --top 10`, 10 million placements", "large"), ("`curve --csv FILE`", "curve")):
        if key in mem:
            lines.append(f"| {what} |" + cell(mem, key) + (cell(base_memory, key) if base_memory else ""))
        if key == "large" and key in mem:
            growth = lambda memory: (f" {round((memory['large'] - memory['small']) / 1024, 1) + 0.0:.1f} MB |"
                                     if "large" in memory else " |")
            lines.append("| difference, 10 million against 10 thousand |" + growth(mem)
                         + (growth(base_memory) if base_memory else ""))
    lines.append("")
    menu = f"Start to menu in a pseudo-terminal (medians):"
    if base:
        menu += f" {new['menu_ms'] / base['menu_ms']:.2f} of the baseline build's time."
    else:
        menu += f" {new['menu_ms']:.1f} ms."
    lines.append(menu)
    return "\n".join(lines)


def room_part(new, run):
    lines = [load_line(run), "", "| benchmark | what | terms a second, against the limit |", "|---|---|---|"]
    what = {"BM_RoomResponse": "one response: images, gains and the sums",
            "BM_ImagePressureSum": "the sums alone, images and gains built once, in the form the processor runs",
            "BM_ImagePressureSumReference": "the same sums as written: a C library cosine and sine for every term"}
    for name, ratio in new["room_pairs"].items():
        if name.startswith("BM_ImagePressureSumForm/"):
            form = name.split("/", 1)[1]
            text = f"the sums in the {form} form"
        else:
            text = what[name]
        lines.append(f"| `{name}` | {text} | {shown(ratio)} |")
    limit = find(new, "BM_VectorSinCosLimit")
    lines.append(f"| `BM_VectorSinCosLimit` | a sine and cosine of as many phases in the {limit.get('label', '')} "
                 f"form, nothing else | 1 |")
    lines.append("")
    lines.append(f"The sums against the same sums as written (`BM_ImagePressureSum` against "
                 f"`BM_ImagePressureSumReference`): {shown(new['room_reference'], 1)}.")
    lines.append("")
    lines.append(f"The late reflections of the `place` example's room at its order 162, one speaker at one seat: through "
                 f"the impulse response against the same images summed term by term (`BM_LateReflections` against "
                 f"`BM_LateReflectionsExact`, images a second): {shown(new['late'], 1)}.")
    if "late_baseline" in new:
        lines.append("")
        lines.append(f"The same late reflections against the same benchmark of the baseline build (images a second): "
                     f"{shown(new['late_baseline'])}.")
    return "\n".join(lines)


def place_part(new, run):
    scaling = sorted((int(r["threads"]), r["items_per_second"]) for name, r in new.items()
                     if isinstance(r, dict) and name.startswith("BM_RoomPlaceScaling"))
    one = dict(scaling)[1]
    lines = [load_line(run), "",
             f"The side walls alike against unlike, one thread (`BM_RoomPlaceOneCore` against "
             f"`BM_RoomPlaceOneCoreSidesUnlike`, placements a second): {shown(new['mirror'])}.", "",
             f"The subwoofer search's trial of a setting against one image sum of the same room, one thread "
             f"(`BM_SubTrial`, two subwoofers at three seats from the table of the positions' sums, against "
             f"`BM_SubImageSum`, one source at one seat at order 100; trials and sums a second): "
             f"{shown(new['sub_trial'], 0)}.", "",
             "| threads | speed-up over 1 thread | of linear |", "|---|---|---|"]
    for threads, placements in scaling:
        lines.append(f"| {threads} | {placements / one:.2f} | {100 * placements / one / threads:.0f}% |")
    return "\n".join(lines)


def terminal_part(new, run):
    lines = [load_line(run), "", "| method | picture | share of a 60 Hz frame | time against characters |",
             "|---|---|---|---|"]
    for case, method, picture in TERMINAL_CASES:
        seconds = find(new, f"BM_Key7ToPicture/{case}")["seconds"]
        lines.append(f"| {method} | {picture} | {100 * seconds / FRAME_S:.0f}% | "
                     f"{shown(new['against_text'][case], 1)} |")
    text = find(new, "BM_Key7ToPicture/text")["seconds"]
    lines.append(f"| characters | 80x25 cells | {100 * text / FRAME_S:.0f}% | 1 |")
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default="build/release")
    parser.add_argument("--baseline")
    parser.add_argument("--write")
    parser.add_argument("--quick", action="store_true")
    parser.add_argument("--cores")
    parser.add_argument("--parts", default=",".join(PARTS), help="which parts, comma-separated: " + ", ".join(PARTS))
    args = parser.parse_args()
    parts = [p for p in args.parts.split(",") if p]
    unknown = [p for p in parts if p not in PARTS]
    if unknown:
        parser.error(f"no part named {', '.join(unknown)}; the parts are {', '.join(PARTS)}")
    for build in [args.build] + ([args.baseline] if args.baseline else []):
        if not os.access(os.path.join(build, "muravel_bench"), os.X_OK):
            parser.error(f"{build} holds no muravel_bench; build it with the release preset first")
    if args.cores:
        try:
            cores = [int(c) for c in args.cores.split(",")]
        except ValueError:
            cores = []
        if len(cores) != 2 or cores[0] == cores[1] or not set(cores) <= os.sched_getaffinity(0):
            parser.error(f"--cores {args.cores}: give two different processors this script may run on, A,B")
    else:
        cores = idlest_cores()
    pairs = Pairs(cores, 1 if args.quick else 5, 0.2 if args.quick else 0.5)
    run = {"before": load(), "cores": os.cpu_count(), "pinned": cores, "pairs": pairs.pairs}
    new = measure(args.build, args.quick, parts, pairs, args.baseline)
    base = (memory_and_start(os.path.join(args.baseline, "muravel"), args.quick)
            if args.baseline and "search" in parts else None)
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
