"""Tables of the pipeline benchmark from the driver's key=value files (run by run-pipeline-bench).

usage: pipeline_report.py RESULTS_DIR ROUNDS ROUND_FRAMES MEMORY_FRAMES OFF_FRAMES MEMORY_FLOOR_FRAMES
"""
import math
import pathlib
import sys

results = pathlib.Path(sys.argv[1])
rounds, round_frames, memory_frames, off_frames, memory_floor_frames = map(int, sys.argv[2:7])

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


def samples(name):
    return [float(x) for i in range(1, rounds + 1) for x in (results / f"{name}.{i}.us").read_text().split()]


for moment in ["before", "after"]:
    path = results / f"load_{moment}"
    if path.exists():
        print(f"machine load {moment}: {path.read_text().strip()}")
print()

# Files on: the measured part (after the warm-up) of every round, pooled.
tag = f"at{round_frames}"


def pooled(config):
    runs = [load(f"{config}.{i}") for i in range(1, rounds + 1)]
    frames = sum(r[tag + "_frames"] for r in runs)

    def mean(key):
        return sum(r[tag + key] * r[tag + "_frames"] for r in runs) / frames

    return {
        "frames": frames,
        "fps": frames / sum(r[tag + "_seconds"] for r in runs),
        "cpu": mean("_cpu_us_per_frame_stat"),
        "sched": mean("_cpu_us_per_frame_sched"),
        "main": mean("_main_cpu_us_per_frame_sched"),
        "lost": sum(int(r["frames_sent"] - r["frames_decoded"]) for r in runs),
        "per_round": [r[tag + "_cpu_us_per_frame_sched"] for r in runs],
        "main_per_round": [r[tag + "_main_cpu_us_per_frame_sched"] for r in runs],
        "user": mean("_user_us_per_frame_stat"),
        "system": mean("_system_us_per_frame_stat"),
    }


floor, all_on, files = pooled("floor"), pooled("all_on"), pooled("files")
off, floor_off = load("off"), load("floor_off")
to = f"at{off_frames}"

print(f"line rate: {LINE_FPS:.1f} frames/s, one frame every {LINE_US:.0f} us")
print()
print(f"Throughput with files: {rounds} alternating rounds, {round_frames - 5000} measured frames a run, pooled")
print("(CPU us/frame from schedstat; 'event loop' is the host's main thread alone)")
print(f"{'run':<26}{'frames/s':>10}{'x line':>8}{'process':>9}{'x floor':>9}{'event loop':>12}{'x floor':>9}"
      f"  {'event loop x floor by round':<30}lost")
for label, v in [("Quorvane, every output on", all_on), ("Quorvane, 3 files", files), ("floor (3 replaces)", floor)]:
    by_round = " ".join(f"{a / b:.2f}" for a, b in zip(v["main_per_round"], floor["per_round"]))
    print(f"{label:<26}{v['fps']:>10.0f}{v['fps'] / LINE_FPS:>8.0f}{v['sched']:>9.1f}{v['sched'] / floor['sched']:>9.2f}"
          f"{v['main']:>12.1f}{v['main'] / floor['sched']:>9.2f}  {by_round:<30}{v['lost']}")
print(f"(floor CPU us/frame by round: {' '.join(f'{x:.0f}' for x in floor['per_round'])}; user / system us/frame"
      f" from /proc/<pid>/stat: every output on {all_on['user']:.0f} / {all_on['system']:.0f},"
      f" files {files['user']:.0f} / {files['system']:.0f}, floor {floor['user']:.0f} / {floor['system']:.0f})")
print()


def paced(config):
    runs = [load(f"{config}.{i}") for i in range(1, rounds + 1)]
    sent = sum(r["frames_sent"] for r in runs)
    return {
        "sent": sent,
        "lost": sum(int(r["frames_sent"] - r["frames_decoded"]) for r in runs),
        "cpu": sum(r["paced_cpu_us_per_frame_sched"] * r["frames_sent"] for r in runs) / sent,
        "main": sum(r["paced_main_cpu_us_per_frame_sched"] * r["frames_sent"] for r in runs) / sent,
        "main_per_round": [r["paced_main_cpu_us_per_frame_sched"] for r in runs],
        "per_round": [r["paced_cpu_us_per_frame_sched"] for r in runs],
    }


p_floor, p_on, p_off = paced("paced_floor"), paced("paced_on"), paced("paced_off")
print(f"At line rate (213.3 frames/s, paced), {rounds} rounds pooled; CPU us/frame from schedstat")
print(f"{'run':<26}{'frames':>8}{'process':>9}{'x floor':>9}{'event loop':>12}{'x floor':>9}"
      f"{'CPU at line':>13}  {'event loop by round':<26}lost")
for label, v in [("Quorvane, every output on", p_on), ("Quorvane, every output off", p_off),
                 ("floor (3 replaces)", p_floor)]:
    print(f"{label:<26}{int(v['sent']):>8}{v['cpu']:>9.1f}{v['cpu'] / p_floor['cpu']:>9.2f}{v['main']:>12.1f}"
          f"{v['main'] / p_floor['cpu']:>9.2f}{v['cpu'] / LINE_US * 100:>12.2f}%  "
          f"{' '.join(f'{x:.0f}' for x in v['main_per_round']):<26}{v['lost']}")
print(f"(event loop, outputs' share at line rate: every output on minus every output off ="
      f" {p_on['main'] - p_off['main']:.1f} us/frame = {(p_on['main'] - p_off['main']) / p_floor['cpu']:.2f} x floor)")
print()

print(f"Throughput with every file off: one run, frames 10,001..{off_frames}")
print(f"{'run':<26}{'frames':>8}{'frames/s':>10}{'x line':>8}{'CPU us/fr':>11}{'(sched)':>9}"
      f"{'x floor':>9}{'CPU at line':>13}  lost")
for label, v in [("Quorvane all off", off), ("floor, no replace", floor_off)]:
    fps, sched = v[to + "_fps"], v[to + "_cpu_us_per_frame_sched"]
    print(f"{label:<26}{int(v[to + '_frames']):>8}{fps:>10.0f}{fps / LINE_FPS:>8.0f}"
          f"{v[to + '_cpu_us_per_frame_stat']:>11.1f}{sched:>9.2f}"
          f"{sched / floor_off[to + '_cpu_us_per_frame_sched']:>9.1f}{sched / LINE_US * 100:>12.2f}%  "
          f"{int(v['frames_sent'] - v['frames_decoded'])}")
print("(CPU us/fr: /proc/<pid>/stat utime+stime, 10 ms ticks; (sched): /proc/<pid>/task/*/schedstat, ns,"
      " used for the 'all off' ratio. 'floor, no replace': pty read and frame-end search only.)")
print()

missed = 0
latency = {}
for name in ["lat_all_on", "lat_floor"]:
    latency[name] = samples(name)
    missed += sum(int(load(f"{name}.{i}")["latency_missed"]) for i in range(1, rounds + 1))
fl = latency["lat_floor"]
print(f"Latency, last byte of a frame written -> time.csv, time.xml, time.txt renamed in (inotify),"
      f" {rounds} rounds pooled")
print(f"{'run':<26}{'samples':>8}{'median us':>11}{'p99 us':>9}{'max us':>9}{'median x floor':>16}"
      f"{'p99 x floor':>13}{'p99 / 4.69 ms':>15}")
for label, name in [("Quorvane, every output on", "lat_all_on"), ("floor", "lat_floor")]:
    v = latency[name]
    print(f"{label:<26}{len(v):>8}{percentile(v, .5):>11.0f}{percentile(v, .99):>9.0f}{max(v):>9.0f}"
          f"{percentile(v, .5) / percentile(fl, .5):>16.2f}{percentile(v, .99) / percentile(fl, .99):>13.2f}"
          f"{percentile(v, .99) / LINE_US:>15.2f}")
print()

answers, answer_floor = samples("answer"), samples("answer_floor")
answer_runs = [load(f"answer.{i}") for i in range(1, rounds + 1)]
answer_floor_runs = [load(f"answer_floor.{i}") for i in range(1, rounds + 1)]
answer_missed = sum(int(r["answer_missed"]) for r in answer_runs)
answer_lost = sum(int(r["frames_sent"] - r["frames_decoded"]) for r in answer_runs)
print(f"Frame to answer: last byte of a frame written -> first whole HTTP answer on 8180 that shows it,"
      f" {rounds} rounds pooled")
print(f"{'run':<26}{'samples':>8}{'median us':>11}{'p99 us':>9}{'max us':>9}{'GETs a sample':>15}"
      f"  by round p50 / p99")
for label, v, runs in [("Quorvane, every output on", answers, answer_runs),
                       ("floor (no files, answers)", answer_floor, answer_floor_runs)]:
    by_round = "; ".join(f"{r['answer_median_us']:.0f} / {r['answer_p99_us']:.0f}" for r in runs)
    requests = sum(r["answer_requests"] for r in runs)
    print(f"{label:<26}{len(v):>8}{percentile(v, .5):>11.0f}{percentile(v, .99):>9.0f}{max(v):>9.0f}"
          f"{requests / max(1, len(v)):>15.2f}  {by_round}")
print()

memory, memory_floor = load("memory"), load("memory_floor")
tm, tmf = f"at{memory_frames}", f"at{memory_floor_frames}"
log_missing = int(memory["frames_sent"] + 1 - memory.get("log_lines", 0))
print("Peak memory (VmHWM, KiB)")
print(f"{'run':<26}{'after 10,000':>13}{'after N':>10}{'N':>9}{'growth':>8}")
for label, v, t in [("Quorvane, every output on", memory, tm), ("floor (3 replaces)", memory_floor, tmf),
                    ("Quorvane all off", off, to), ("floor, no replace", floor_off, to)]:
    a, b = v["at10000_vmhwm_kb"], v[t + "_vmhwm_kb"]
    print(f"{label:<26}{a:>13.0f}{b:>10.0f}{int(t[2:]):>9}{b - a:>8.0f}")
print(f"(data log after the {memory_frames} frames with every output on: {int(memory.get('log_lines', 0))} lines"
      f" for {int(memory['frames_sent']) + 1} frames, the start-up frame included)")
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

gui_ratio = all_on["main"] / floor["sched"]
process_ratio = all_on["sched"] / floor["sched"]
off_x = off[to + "_fps"] / LINE_FPS
growth_off = off[to + "_vmhwm_kb"] - off["at10000_vmhwm_kb"]
growth_on = memory[tm + "_vmhwm_kb"] - memory["at10000_vmhwm_kb"]
byte_ratio = sorted(n["last_cpu_us_per_byte_sched"] / n["first_cpu_us_per_byte_sched"] for n in noises)[1]
answer_p99 = percentile(answers, .99)
lost = (all_on["lost"] + files["lost"] + int(off["frames_sent"] - off["frames_decoded"])
        + int(memory["frames_sent"] - memory["frames_decoded"]) + missed + answer_missed + answer_lost
        + p_on["lost"] + p_off["lost"])
print("Targets")
print(f"  event loop CPU per frame, every output on, <= 0.3 x file floor : {gui_ratio:.2f} x   {verdict(gui_ratio <= 0.3)}")
print(f"  (at line rate: {p_on['main'] / p_floor['cpu']:.2f} x the floor at line rate)")
print(f"  files on, process CPU per frame <= 1.25 x floor               : {process_ratio:.2f} x   {verdict(process_ratio <= 1.25)}")
print(f"  frame to HTTP answer p99 <= 1 ms                               : {answer_p99:.0f} us"
      f" (floor {percentile(answer_floor, .99):.0f} us)   {verdict(answer_p99 <= 1000)}")
print(f"  files off, >= 100 x line rate                                  : {off_x:.0f} x   {verdict(off_x >= 100)}")
print(f"  memory flat (VmHWM growth 10k -> N < 1 MiB)                    : +{growth_off:.0f} KiB (off, {off_frames}),"
      f" +{growth_on:.0f} KiB (every output on, {memory_frames})   "
      f"{verdict(growth_off < 1024 and growth_on < 1024)}")
print(f"  cost per byte flat (last / first 64 KiB, median of 3, <= 1.2)  : {byte_ratio:.2f}   {verdict(byte_ratio <= 1.2)}")
print(f"  no frame lost                                                  : {lost} lost   {verdict(lost == 0)}")
print(f"  no data-log line lost ({memory_frames} frames)                   : {log_missing} missing   {verdict(log_missing == 0)}")
