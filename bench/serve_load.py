#!/usr/bin/env python3
"""Load on kestrel serve, on loopback: STREAMS event streams open (200 unless given) and RATE
requests a second (100) for SECONDS (60) while NODES nodes (48) log on and off through nodlog,
one change every SECONDS / CHANGES. Reports the failed requests (any answer but 200, or none),
whether every stream was told of every change (an event showing the node in its new state
before the node's next change) and how long after nodlog ended, the server's peak memory
(VmHWM) and its CPU time: per second with the streams and requests alone (a quiet first
phase), and per change above that.

Usage: bench/serve_load.py [--streams N] [--rate N] [--seconds N] [--nodes N] [--changes N]
A benchmark, not a test: it prints figures and ends with status 1 when a request failed or a
stream missed a change."""
import argparse
import asyncio
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.path.join(ROOT, os.environ.get("NODLOG_BUILD_DIR", "build"))
ROW = re.compile(r'<tr class="(free|on_line|stale)"><td class="n">(\d+)</td>')
TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def peak_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


class Stream:
    """One event stream: the state of each node after each event, with its time."""

    def __init__(self):
        self.events = []  # (time, {node: on})
        self.opened = asyncio.Event()

    async def run(self, port, stop):
        reader, writer = await asyncio.open_connection("127.0.0.1", port)
        writer.write(b"GET /events HTTP/1.1\r\nHost: bench\r\n\r\n")
        await writer.drain()
        buffer = b""
        data = []
        while not stop.is_set():
            try:
                chunk = await asyncio.wait_for(reader.read(65536), 0.5)
            except asyncio.TimeoutError:
                continue
            if not chunk:
                break
            buffer += chunk
            while b"\n" in buffer:
                line, buffer = buffer.split(b"\n", 1)
                text = line.decode("utf-8", "replace").rstrip("\r")
                if text.startswith("data: "):
                    data.append(text[6:])
                elif text == "" and data:
                    rows = {int(n): c != "free" for c, n in ROW.findall("\n".join(data))}
                    self.events.append((time.monotonic(), rows))
                    self.opened.set()
                    data = []
        writer.close()


async def requester(port, rate, until, results):
    """`rate` requests a second, each on a connection of its own, spread over the routes."""
    routes = ["/", "/api/who", "/api/callers", "/stats", "/bulletin?node=1", "/kestrel.css"]
    i = 0
    start = time.monotonic()

    async def one(target):
        try:
            reader, writer = await asyncio.open_connection("127.0.0.1", port)
            writer.write(f"GET {target} HTTP/1.1\r\nHost: bench\r\nConnection: close\r\n\r\n"
                         .encode())
            await writer.drain()
            reply = await asyncio.wait_for(reader.read(), 10)
            writer.close()
            ok = reply.startswith(b"HTTP/1.1 200 ")
            results.append((target, ok, reply[:40]))
        except Exception as e:  # noqa: BLE001 - every failure counts as one
            results.append((target, False, repr(e).encode()))

    tasks = []
    while time.monotonic() < until:
        due = start + i / rate
        if due > time.monotonic():
            await asyncio.sleep(due - time.monotonic())
        tasks.append(asyncio.create_task(one(routes[i % len(routes)])))
        i += 1
    await asyncio.gather(*tasks)


def change(board, env, node, on, minute):
    hhmm = f"{10 + minute // 60 % 10:02d}:{minute % 60:02d}"
    if on:
        subprocess.run([f"{BUILD}/make_board", "logon", board, str(node), str(2 + node % 5),
                        hhmm, "14400"], check=True, stdout=subprocess.DEVNULL)
    else:
        subprocess.run([f"{BUILD}/make_board", "logoff", board, str(node), hhmm, "5"],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run([f"{BUILD}/nodlog", f"{node}:{'ON' if on else 'OFF'}"], check=True,
                   env=env, cwd=os.path.join(board, "c"), stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.monotonic()


async def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    p.add_argument("--streams", type=int, default=200)
    p.add_argument("--rate", type=int, default=100)
    p.add_argument("--seconds", type=int, default=60)
    p.add_argument("--nodes", type=int, default=48)
    p.add_argument("--changes", type=int, default=240)
    p.add_argument("--quiet-seconds", type=int, default=10)
    a = p.parse_args()

    work = tempfile.mkdtemp()
    board = os.path.join(work, "board")
    subprocess.run([f"{BUILD}/make_board", board, str(a.nodes)], check=True,
                   stdout=subprocess.DEVNULL)
    env = dict(os.environ, KESTREL="C:\\KESTREL", KESTREL_DRIVE_C=os.path.join(board, "c"))
    # A call on node 1 first, so that its bulletin is there to be asked for.
    change(board, env, 1, True, 0)
    change(board, env, 1, False, 1)
    server = subprocess.Popen([f"{BUILD}/kestrel", "serve", "--listen", "127.0.0.1:0"], env=env,
                              cwd=os.path.join(board, "c"), stdout=subprocess.PIPE, text=True)
    try:
        url = server.stdout.readline()
        port = int(re.search(r":(\d+)/", url).group(1))
        stop = asyncio.Event()
        streams = [Stream() for _ in range(a.streams)]
        stream_tasks = [asyncio.create_task(s.run(port, stop)) for s in streams]
        await asyncio.wait_for(asyncio.gather(*(s.opened.wait() for s in streams)), 30)
        print(f"{a.streams} streams open on {url.strip()}")

        # The quiet phase: streams and requests, no change.
        results = []
        cpu0 = cpu_seconds(server.pid)
        await requester(port, a.rate, time.monotonic() + a.quiet_seconds, results)
        quiet_cpu = (cpu_seconds(server.pid) - cpu0) / a.quiet_seconds

        # The load: the same requests while the nodes log on and off.
        cpu1 = cpu_seconds(server.pid)
        began = time.monotonic()
        load = asyncio.create_task(requester(port, a.rate, began + a.seconds, results))
        changes = []  # (node, on, time nodlog ended)
        on = {}
        loop = asyncio.get_running_loop()
        for i in range(a.changes):
            due = began + i * a.seconds / a.changes
            if due > time.monotonic():
                await asyncio.sleep(due - time.monotonic())
            node = i % a.nodes + 1
            on[node] = not on.get(node, False)
            ended = await loop.run_in_executor(None, change, board, env, node, on[node], i)
            changes.append((node, on[node], ended))
        await load
        await asyncio.sleep(2)
        load_seconds = time.monotonic() - began
        load_cpu = cpu_seconds(server.pid) - cpu1
        stop.set()
        await asyncio.gather(*stream_tasks)

        failed = [r for r in results if not r[1]]
        missed = 0
        delays = []
        for s in streams:
            for k, (node, state, ended) in enumerate(changes):
                nxt = next((t for n, _, t in changes[k + 1:] if n == node), float("inf"))
                seen = next((t for t, rows in s.events
                             if t >= ended - 0.5 and t < nxt and rows.get(node) == state), None)
                if seen is None:
                    missed += 1
                else:
                    delays.append(max(0.0, seen - ended))
        delays.sort()
        beyond = (load_cpu - quiet_cpu * load_seconds) / len(changes)
        print(f"requests: {len(results)} in {a.quiet_seconds + a.seconds} s, failed: {len(failed)}")
        for r in failed[:5]:
            print("  failed:", r)
        print(f"changes: {len(changes)}, streams told of every change: "
              f"{'yes' if missed == 0 else f'no ({missed} missed)'}")
        if delays:
            print(f"told after nodlog ended: median {delays[len(delays) // 2] * 1000:.0f} ms, "
                  f"99th percentile {delays[int(len(delays) * 0.99)] * 1000:.0f} ms, "
                  f"most {delays[-1] * 1000:.0f} ms")
        print(f"server peak memory (VmHWM): {peak_kib(server.pid) / 1024:.1f} MiB")
        print(f"server CPU: {quiet_cpu * 1000:.1f} ms a second with the streams and requests "
              f"alone; {load_cpu:.2f} s over the load, {beyond * 1000:.2f} ms per change above "
              f"that ({load_cpu / len(changes) * 1000:.2f} ms per change in all)")
        return 1 if failed or missed else 0
    finally:
        server.terminate()
        server.wait(20)
        subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    sys.exit(asyncio.run(main()))
