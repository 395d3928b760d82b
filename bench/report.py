"""Turns the measurements bench/run collected into a Markdown report.

    python3 bench/report.py WORK-DIR OUTPUT.md

WORK-DIR holds, tab-separated, without header lines:
  meta.tsv          key, value                       (machine, date, command, ...)
  images.tsv        name, format, width, height, path, status
                  (format: pcx, png or png-interlaced)
  measurements.tsv  name, format, program, run, user s, sys s, peak RSS KiB, exit code
status is "ok", "pending" (the tool refuses the format) or "wrong" (it
printed another list than the one painted).
"""
import statistics
import sys
from collections import defaultdict
from pathlib import Path

MIB = 1024 * 1024
# Targets: CPU as a multiple of the comparison, memory as MiB above the decoded picture.
PNG_CPU_VS_FLOOR = 1.05
# Interlaced PNG: CPU against libpng decoding the same file, memory against
# the tool on the same picture stored without interlacing.
INTERLACED_CPU_VS_FLOOR = 1.10
INTERLACED_PEAK_VS_PLAIN = 1.05
PCX_CPU_VS_FLOOR = 1.20
PCX_CPU_VS_PILLOW = 0.80
MEMORY_ABOVE_IMAGE_MIB = 8.0


def read_tsv(path):
    with open(path, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip()]


def mark(ok):
    return "ok" if ok else "**over**"


def ratio_cell(value, reference, target=None):
    if not reference:
        return "n/a"
    r = value / reference
    return f"{r:.2f}" if target is None else f"{r:.2f} {mark(r <= target)}"


class Stats:
    def __init__(self, rows):
        self.cpu = [float(r[4]) + float(r[5]) for r in rows]
        self.user = [float(r[4]) for r in rows]
        self.sys = [float(r[5]) for r in rows]
        self.rss_mib = [int(r[6]) * 1024 / MIB for r in rows]
        self.failures = sum(1 for r in rows if r[7] != "0")

    @property
    def cpu_median(self):
        return statistics.median(self.cpu)

    @property
    def rss_median(self):
        return statistics.median(self.rss_mib)


def picture_cells(w, h, path):
    """The picture's size in MiB, and its row's first cells: file name, image and file size."""
    image_mib = int(w) * int(h) / MIB
    file_mib = Path(path).stat().st_size / MIB
    return image_mib, f"| {Path(path).name} ({w} x {h}) | {image_mib:.1f} | {file_mib:.1f} |"


def main(work):
    work = Path(work)
    meta = dict(read_tsv(work / "meta.tsv"))
    images = read_tsv(work / "images.tsv")
    runs = defaultdict(list)
    for row in read_tsv(work / "measurements.tsv"):
        runs[(row[0], row[1], row[2])].append(row)
    stats = {key: Stats(rows) for key, rows in runs.items()}

    out = []
    out.append("# VELTRASK load benchmark\n")
    out.append(f"- Date: {meta.get('date', '?')}")
    out.append(f"- Command: `{meta.get('command', '?')}`")
    out.append(f"- Machine: {meta.get('nproc', '?')} CPUs, {meta.get('cpu', '?')}, "
               f"{meta.get('memory', '?')} RAM, kernel {meta.get('kernel', '?')}; "
               f"load average before timing {meta.get('load', '?')}")
    out.append(f"- Software: {meta.get('compiler', '?')}; libpng {meta.get('libpng', '?')}; "
               f"Pillow {meta.get('pillow', '?')} on Python {meta.get('python', '?')}")
    out.append(f"- Runs: {meta.get('runs', '?')} per program and picture after one warm-up run, "
               "interleaved; medians shown. CPU = user + sys of the whole process as "
               "`/usr/bin/time -v` reports it (10 ms resolution); peak = \"Maximum resident "
               "set size\". Files are in the page cache.")
    out.append("- Image MiB = width x height bytes, the decoded picture. "
               "\"peak - image\" is the tool's peak RSS minus that.\n")

    pcx = [i for i in images if i[1] == "pcx"]
    png = [i for i in images if i[1] == "png"]

    out.append("## PCX: veltrask vs pcx_floor and Pillow\n")
    out.append(f"Targets: CPU <= {PCX_CPU_VS_FLOOR:.2f} x pcx_floor and <= {PCX_CPU_VS_PILLOW:.2f} x "
               f"Pillow; peak <= image + {MEMORY_ABOVE_IMAGE_MIB:.0f} MiB.\n")
    out.append("| picture | image MiB | file MiB | veltrask CPU s | pcx_floor CPU s | x floor "
               f"(<= {PCX_CPU_VS_FLOOR:.2f}) | Pillow CPU s | x Pillow (<= {PCX_CPU_VS_PILLOW:.2f}) | "
               "veltrask peak MiB | floor peak MiB | x floor | Pillow peak MiB | x Pillow | "
               f"peak - image MiB (<= {MEMORY_ABOVE_IMAGE_MIB:.0f}) |")
    out.append("|" + "---|" * 14)
    for name, fmt, w, h, path, status in pcx:
        image_mib, head = picture_cells(w, h, path)
        if status != "ok":
            out.append(head + f" {status} |" + " |" * 11)
            continue
        t, f, p = (stats.get((name, fmt, prog)) for prog in ("veltrask", "pcx_floor", "pillow"))
        over = t.rss_median - image_mib
        out.append(
            head + f" {t.cpu_median:.3f} | {f.cpu_median:.3f} | "
            f"{ratio_cell(t.cpu_median, f.cpu_median, PCX_CPU_VS_FLOOR)} | {p.cpu_median:.3f} | "
            f"{ratio_cell(t.cpu_median, p.cpu_median, PCX_CPU_VS_PILLOW)} | {t.rss_median:.1f} | "
            f"{f.rss_median:.1f} | {ratio_cell(t.rss_median, f.rss_median)} | {p.rss_median:.1f} | "
            f"{ratio_cell(t.rss_median, p.rss_median)} | "
            f"{over:.1f} {mark(over <= MEMORY_ABOVE_IMAGE_MIB)} |")

    out.append("\n## PNG: veltrask vs png_floor\n")
    out.append(f"Targets: CPU <= {PNG_CPU_VS_FLOOR:.2f} x png_floor; peak <= image + "
               f"{MEMORY_ABOVE_IMAGE_MIB:.0f} MiB.\n")
    out.append("| picture | image MiB | file MiB | veltrask CPU s | png_floor CPU s | x floor "
               f"(<= {PNG_CPU_VS_FLOOR:.2f}) | veltrask peak MiB | floor peak MiB | x floor | "
               f"peak - image MiB (<= {MEMORY_ABOVE_IMAGE_MIB:.0f}) |")
    out.append("|" + "---|" * 10)
    for name, fmt, w, h, path, status in png:
        image_mib, head = picture_cells(w, h, path)
        floor = stats.get((name, fmt, "png_floor"))
        if status != "ok":
            floor_cells = (f" {floor.cpu_median:.3f} | | | {floor.rss_median:.1f} | | |"
                           if floor else " | | | | | |")
            label = "pending: veltrask refuses PNG" if status == "pending" else status
            out.append(head + f" {label} |" + floor_cells)
            continue
        t = stats.get((name, fmt, "veltrask"))
        over = t.rss_median - image_mib
        out.append(
            head + f" {t.cpu_median:.3f} | {floor.cpu_median:.3f} | "
            f"{ratio_cell(t.cpu_median, floor.cpu_median, PNG_CPU_VS_FLOOR)} | {t.rss_median:.1f} | "
            f"{floor.rss_median:.1f} | {ratio_cell(t.rss_median, floor.rss_median)} | "
            f"{over:.1f} {mark(over <= MEMORY_ABOVE_IMAGE_MIB)} |")

    interlaced = [i for i in images if i[1] == "png-interlaced"]
    if interlaced:
        out.append("\n## Interlaced PNG: veltrask vs png_floor and the same picture not interlaced\n")
        out.append(f"Targets: CPU <= {INTERLACED_CPU_VS_FLOOR:.2f} x png_floor on the same file; peak <= "
                   f"{INTERLACED_PEAK_VS_PLAIN:.2f} x veltrask's peak on the picture not interlaced.\n")
        out.append("| picture | image MiB | file MiB | veltrask CPU s | png_floor CPU s | x floor "
                   f"(<= {INTERLACED_CPU_VS_FLOOR:.2f}) | veltrask peak MiB | floor peak MiB | "
                   f"not interlaced peak MiB | x not interlaced (<= {INTERLACED_PEAK_VS_PLAIN:.2f}) |")
        out.append("|" + "---|" * 10)
        for name, fmt, w, h, path, status in interlaced:
            _, head = picture_cells(w, h, path)
            t, floor, plain = (stats.get((name, f, prog)) for f, prog in
                               ((fmt, "veltrask"), (fmt, "png_floor"), ("png", "veltrask")))
            if status != "ok" or t is None:
                out.append(head + f" {status} |" + " |" * 8)
                continue
            plain_cells = (f"{plain.rss_median:.1f} | "
                           f"{ratio_cell(t.rss_median, plain.rss_median, INTERLACED_PEAK_VS_PLAIN)} |"
                           if plain else "n/a | n/a |")
            out.append(
                head + f" {t.cpu_median:.3f} | {floor.cpu_median:.3f} | "
                f"{ratio_cell(t.cpu_median, floor.cpu_median, INTERLACED_CPU_VS_FLOOR)} | {t.rss_median:.1f} | "
                f"{floor.rss_median:.1f} | {plain_cells}")

    out.append("\n## All runs (medians, with the spread of CPU time)\n")
    out.append("| picture | program | runs | CPU s | min | max | user s | sys s | peak MiB | failed runs |")
    out.append("|" + "---|" * 10)
    order = {(i[0], i[1]): n for n, i in enumerate(images)}
    file_names = {(i[0], i[1]): Path(i[4]).name for i in images}
    for (name, fmt, prog), s in sorted(stats.items(), key=lambda item: (order[item[0][:2]], item[0][2])):
        out.append(f"| {file_names[(name, fmt)]} | {prog} | {len(s.cpu)} | {s.cpu_median:.3f} | {min(s.cpu):.3f} | "
                   f"{max(s.cpu):.3f} | {statistics.median(s.user):.3f} | {statistics.median(s.sys):.3f} | "
                   f"{s.rss_median:.1f} | {s.failures} |")

    text = "\n".join(out) + "\n"
    sys.stdout.write(text)
    return text


def other_benches_sections(report):
    """What other benches wrote into the report: everything from the first
    line that opens one of their sections ("<!-- bench/NAME -->") on."""
    if not report.exists():
        return ""
    text = report.read_text(encoding="utf-8")
    start = text.find("\n<!-- bench/")
    return text[start:] if start >= 0 else ""


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: report.py WORK-DIR OUTPUT.md")
    report = Path(sys.argv[2])
    kept = other_benches_sections(report)
    report.write_text(main(sys.argv[1]) + kept, encoding="utf-8")
