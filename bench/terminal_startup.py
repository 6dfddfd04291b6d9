#!/usr/bin/env python3
"""Times the interactive program from start to the menu on the screen and counts
the bytes it sends to an 80x25 terminal: for the first menu, and for a key that
changes nothing. The terminal answers the start-up queries as an xterm without
graphics does; a second run shows the cost of a terminal that never answers.
Usage: terminal_startup.py PATH-TO-MURAVEL [RUNS]"""
import fcntl, os, pty, select, signal, struct, sys, termios, time

DA1 = b"\x1b[c"
XTERM_DA1_REPLY = b"\x1b[?64;1;2;6;9;15;18;21;22c"

def read_until_quiet(fd, quiet=0.15, limit=5.0, stop=None, answer=True):
    data = b""
    start = time.monotonic()
    first_stop = None
    while time.monotonic() - start < limit:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            break
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        if answer and DA1 in chunk:
            os.write(fd, XTERM_DA1_REPLY)
        data += chunk
        if stop and first_stop is None and stop in data:
            first_stop = time.monotonic()
    return data, first_stop

def run(program, answer=True):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm-256color"
        os.execv(program, [program])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    started = time.monotonic()
    first, shown = read_until_quiet(fd, quiet=0.4, stop=b"EXIT to system", answer=answer)
    os.write(fd, b"0")
    unchanged, _ = read_until_quiet(fd)
    os.write(fd, b"9")
    read_until_quiet(fd)
    os.waitpid(pid, 0)
    return (shown - started) * 1000 if shown else float("nan"), len(first), len(unchanged)

def main():
    program = sys.argv[1]
    runs = int(sys.argv[2]) if len(sys.argv) > 2 else 5
    results = [run(program) for _ in range(runs)]
    times = sorted(r[0] for r in results)
    print(f"start to menu: median {times[len(times)//2]:.1f} ms, best {times[0]:.1f} ms over {runs} runs")
    print(f"bytes for the first menu: {results[-1][1]}")
    print(f"bytes for a key that changes nothing: {results[-1][2]}")
    silent = sorted(run(program, answer=False)[0] for _ in range(max(1, runs // 2)))
    print(f"start to menu, a terminal that never answers: median {silent[len(silent)//2]:.1f} ms")

if __name__ == "__main__":
    main()
