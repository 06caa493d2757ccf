"""Tables of the pipeline benchmark from the driver's key=value files (run by run-pipeline-bench).

usage: pipeline_report.py RESULTS_DIR ROUNDS ROUND_FRAMES MEMORY_FRAMES OFF_FRAMES
"""
import math
import pathlib
import sys

results = pathlib.Path(sys.argv[1])
rounds, round_frames, memory_frames, off_frames = map(int, sys.argv[2:6])

LINE_FPS = 19200 / 10 / 9  # 8N1: 10 bits a byte, 9 bytes a frame
LINE_US = 1e6 / LINE_FPS


def load(name):
    values = {}
    for line in (results / name).read_text().splitlines():
        key, sep, value = line.partition("=")
        if sep and not key.startswith("target_"):
            values[key] = float(value)
    return values


def verdict(ok):
    return "met" if ok else "MISSED"


def percentile(samples, q):
    samples = sorted(samples)
    return samples[min(len(samples) - 1, max(0, math.ceil(q * len(samples)) - 1))]


# Files on: the measured part (after the warm-up) of every round, pooled.
tag = f"at{round_frames}"


def pooled(config):
    runs = [load(f"{config}.{i}") for i in range(1, rounds + 1)]
    frames = sum(r[tag + "_frames"] for r in runs)
    return {
        "frames": frames,
        "fps": frames / sum(r[tag + "_seconds"] for r in runs),
        "cpu": sum(r[tag + "_cpu_us_per_frame_stat"] * r[tag + "_frames"] for r in runs) / frames,
        "sched": sum(r[tag + "_cpu_us_per_frame_sched"] * r[tag + "_frames"] for r in runs) / frames,
        "lost": sum(int(r["frames_sent"] - r["frames_decoded"]) for r in runs),
        "per_round": [r[tag + "_cpu_us_per_frame_stat"] for r in runs],
        "user": sum(r[tag + "_user_us_per_frame_stat"] * r[tag + "_frames"] for r in runs) / frames,
        "system": sum(r[tag + "_system_us_per_frame_stat"] * r[tag + "_frames"] for r in runs) / frames,
    }


floor, files_log, files = pooled("floor"), pooled("files_log"), pooled("files")
off, floor_off = load("off"), load("floor_off")
to = f"at{off_frames}"

print(f"line rate: {LINE_FPS:.1f} frames/s, one frame every {LINE_US:.0f} us")
print()
print(f"Throughput with files: {rounds} alternating rounds, {round_frames - 5000} measured frames a run, pooled")
print(f"{'run':<24}{'frames':>8}{'frames/s':>10}{'x line':>8}{'CPU us/fr':>11}{'(sched)':>9}"
      f"{'x floor':>9}{'CPU at line':>13}  {'x floor by round':<26}lost")
for label, v in [("Quorvane files+log", files_log), ("Quorvane files, no log", files),
                 ("floor (3 replaces)", floor)]:
    by_round = " ".join(f"{a / b:.2f}" for a, b in zip(v["per_round"], floor["per_round"]))
    print(f"{label:<24}{int(v['frames']):>8}{v['fps']:>10.0f}{v['fps'] / LINE_FPS:>8.0f}{v['cpu']:>11.1f}"
          f"{v['sched']:>9.1f}{v['cpu'] / floor['cpu']:>9.2f}{v['cpu'] / LINE_US * 100:>12.2f}%  "
          f"{by_round:<26}{v['lost']}")
print(f"(floor CPU us/frame by round: {' '.join(f'{x:.0f}' for x in floor['per_round'])}; user / system us/frame:"
      f" Quorvane files+log {files_log['user']:.0f} / {files_log['system']:.0f},"
      f" files {files['user']:.0f} / {files['system']:.0f}, floor {floor['user']:.0f} / {floor['system']:.0f})")
print()
print(f"Throughput with every file off: one run, frames 10,001..{off_frames}")
print(f"{'run':<24}{'frames':>8}{'frames/s':>10}{'x line':>8}{'CPU us/fr':>11}{'(sched)':>9}"
      f"{'x floor':>9}{'CPU at line':>13}  lost")
for label, v in [("Quorvane all off", off), ("floor, no replace", floor_off)]:
    fps, sched = v[to + "_fps"], v[to + "_cpu_us_per_frame_sched"]
    print(f"{label:<24}{int(v[to + '_frames']):>8}{fps:>10.0f}{fps / LINE_FPS:>8.0f}"
          f"{v[to + '_cpu_us_per_frame_stat']:>11.1f}{sched:>9.2f}"
          f"{sched / floor_off[to + '_cpu_us_per_frame_sched']:>9.1f}{sched / LINE_US * 100:>12.2f}%  "
          f"{int(v['frames_sent'] - v['frames_decoded'])}")
print("(CPU us/fr: /proc/<pid>/stat utime+stime, 10 ms ticks; (sched): /proc/<pid>/task/*/schedstat, ns,"
      " used for the 'all off' ratio. 'floor, no replace': pty read and frame-end search only.)")
print()

latency, missed = {}, 0
for name in ["lat_files_log", "lat_floor"]:
    latency[name] = [float(x) for i in range(1, rounds + 1)
                     for x in (results / f"{name}.{i}.us").read_text().split()]
    missed += sum(int(load(f"{name}.{i}")["latency_missed"]) for i in range(1, rounds + 1))
fl = latency["lat_floor"]
print(f"Latency, last byte of a frame written -> time.csv, time.xml, time.txt renamed in (inotify),"
      f" {rounds} rounds pooled")
print(f"{'run':<24}{'samples':>8}{'median us':>11}{'p99 us':>9}{'max us':>9}{'median x floor':>16}"
      f"{'p99 x floor':>13}{'p99 / 4.69 ms':>15}")
for label, name in [("Quorvane files+log", "lat_files_log"), ("floor", "lat_floor")]:
    v = latency[name]
    print(f"{label:<24}{len(v):>8}{percentile(v, .5):>11.0f}{percentile(v, .99):>9.0f}{max(v):>9.0f}"
          f"{percentile(v, .5) / percentile(fl, .5):>16.2f}{percentile(v, .99) / percentile(fl, .99):>13.2f}"
          f"{percentile(v, .99) / LINE_US:>15.2f}")
print()

memory, memory_floor = load("memory"), load("memory_floor")
tm = f"at{memory_frames}"
print("Peak memory (VmHWM, KiB)")
print(f"{'run':<24}{'after 10,000':>13}{'after N':>10}{'N':>8}{'growth':>8}{'x floor':>9}")
for label, v, t, f in [("Quorvane files+log", memory, tm, memory_floor),
                       ("floor (3 replaces)", memory_floor, tm, memory_floor),
                       ("Quorvane all off", off, to, floor_off),
                       ("floor, no replace", floor_off, to, floor_off)]:
    a, b = v["at10000_vmhwm_kb"], v[t + "_vmhwm_kb"]
    print(f"{label:<24}{a:>13.0f}{b:>10.0f}{int(t[2:]):>8}{b - a:>8.0f}{b / f[t + '_vmhwm_kb']:>9.2f}")
print()

noises = [load(f"noise.{i}") for i in (1, 2, 3)]
print("1 MiB without a frame end (Quorvane files+log), three runs")
print(f"{'run':<8}{'window':<16}{'CPU us/byte':>12}{'bytes/s':>12}{'x line (1920 B/s)':>19}{'VmHWM KiB':>11}{'last/first':>12}")
for i, noise in enumerate(noises, 1):
    for label, t in [("first 64 KiB", "first"), ("last 64 KiB", "last")]:
        ratio = (f"{noise['last_cpu_us_per_byte_sched'] / noise['first_cpu_us_per_byte_sched']:>12.2f}"
                 if t == "last" else "")
        print(f"{i if t == 'first' else '':<8}{label:<16}{noise[t + '_cpu_us_per_byte_sched']:>12.3f}"
              f"{noise[t + '_bytes_per_second']:>12.0f}{noise[t + '_bytes_per_second'] / 1920:>19.0f}"
              f"{noise[t + '_vmhwm_kb']:>11.0f}{ratio}")
print("(CPU from schedstat: 64 KiB is too few 10 ms ticks for /proc/<pid>/stat)")
print()

cost_ratio = files_log["cpu"] / floor["cpu"]
off_x = off[to + "_fps"] / LINE_FPS
growth_off = off[to + "_vmhwm_kb"] - off["at10000_vmhwm_kb"]
growth_files = memory[tm + "_vmhwm_kb"] - memory["at10000_vmhwm_kb"]
byte_ratio = sorted(n["last_cpu_us_per_byte_sched"] / n["first_cpu_us_per_byte_sched"] for n in noises)[1]
lost = (files_log["lost"] + files["lost"] + int(off["frames_sent"] - off["frames_decoded"])
        + int(memory["frames_sent"] - memory["frames_decoded"]) + missed)
print("Targets")
print(f"  files on (files+log), CPU per frame <= 1.25 x floor : {cost_ratio:.2f} x   {verdict(cost_ratio <= 1.25)}")
print(f"  files off, >= 100 x line rate                       : {off_x:.0f} x   {verdict(off_x >= 100)}")
print(f"  memory flat (VmHWM growth 10k -> N < 1 MiB)         : +{growth_off:.0f} KiB (off, {off_frames}),"
      f" +{growth_files:.0f} KiB (files+log, {memory_frames})   "
      f"{verdict(growth_off < 1024 and growth_files < 1024)}")
print(f"  cost per byte flat (last / first 64 KiB, median of 3, <= 1.2): {byte_ratio:.2f}   {verdict(byte_ratio <= 1.2)}")
print(f"  no frame lost                                       : {lost} lost   {verdict(lost == 0)}")
