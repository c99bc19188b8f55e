#!/usr/bin/env python3
"""Prepares what scripts/run.sh needs beside the program folder.

The program folder gets Vemtrix.exe, afresh each time, and nothing else: on
its first start the program offers its installation and builds its catalogs
from the (simulated) sites itself; a later start goes straight to the main
window. With --soak the folder also gets what scripts/soak.sh starts from
(the catalogs, the settings and the search "soak"), so the program opens
straight on its main window. Beside the folder go a sample search
("sample": a few cities and sections of Craigslist and Kijiji, the term
"bike", in today's world "bike, chair", made from the simulator's own account of its catalogs) for the tour
to open, and the list of host names the namespace must point at the
simulator.
"""
import argparse
import csv
import os
import shutil
import subprocess
import sys
import tempfile

FIXED_HOSTS = ["www.craigslist.org", "geo.craigslist.org", "toronto.craigslist.ca", "www.kijiji.ca", "www.kijiji.com",
               "losangeles.kijiji.com", "www.backpage.com", "losangeles.backpage.com", "www.daype.com",
               "losangeles.daype.com", "www.quillfen.com", "reference.craigslist.org"]
# Sites whose host names no longer resolve on today's web.
GONE_TODAY = ("backpage.com", "daype.com")


def rows(folder, name):
    with open(os.path.join(folder, name), newline="", encoding="latin-1") as f:
        return list(csv.DictReader(f))


def bikes_first(entries):
    # The term is "bike": bicycle sections first when a site has them.
    return sorted(entries, key=lambda e: 0 if "bik" in e.lower() else 1)


def sample_search(catalogs, terms="bike", kijiji_top=None):
    """The sample search; kijiji_top (the top level of today's Kijiji, a
    province's address) names what a first run of today has at once: that
    province and a top category, searched while the walk below them goes on."""
    cl_cities = [r["CityURL"] for r in rows(catalogs, "CLcitylist.csv") if r["CountryCode"] == "US"][:3]
    cl_sections = bikes_first([r["SectionCode"] for r in rows(catalogs, "CLsectlist.csv")
                               if r["SectionCode"] != r["MasterSectionCode"]])[:2]
    kj_cities = [r["URL"] for r in rows(catalogs, "KJcitylist.csv")][:2]
    kj_sections = bikes_first([r["SectionID"] + "\\" + r["SectionDir"] for r in rows(catalogs, "KJsectlist.csv")
                               if r["SectionName"] != r["MasterSectionName"]])[:2]
    if kijiji_top:
        kj_cities = [kijiji_top]
        kj_sections = [r["SectionID"] + "\\" + r["SectionDir"] for r in rows(catalogs, "KJsectlist.csv")
                       if r["SectionName"] == r["MasterSectionName"]][:1]
    lines = ["Vemtrix Saved Search", "CurrentSearchname: sample", "SearchTerms: " + terms,
             "CLcityList: " + ",".join(cl_cities), "KJcityList: " + ",".join(kj_cities), "BPcityList: ",
             "DAcityList: ", "CLsectionList: " + ",".join(cl_sections), "KJsectionList: " + ",".join(kj_sections),
             "BPsectionList: ", "DAsectionList: "]
    return "".join(line + "\r\n" for line in lines)


def soak_folder(sim, folder, repeat_minutes=0):
    """A folder that opens straight on the main window: the catalogs, the
    settings (all four sites searched; with repeat_minutes, the search
    watched, repeating that often) and the search "soak"."""
    subprocess.run([sys.executable, sim, "--expect-catalogs", folder], check=True, stdout=subprocess.DEVNULL)
    search = sample_search(folder).replace("CurrentSearchname: sample", "CurrentSearchname: soak")
    search = search.replace("SearchTerms: bike", "SearchTerms: bike,sofa")
    with open(os.path.join(folder, "soak.vem"), "w", newline="", encoding="latin-1") as f:
        f.write(search)
    with open(os.path.join(folder, "vemtrix.ini"), "w", newline="", encoding="latin-1") as f:
        f.write("CurrentSearchName: soak\r\nSearchBackpage: 1\r\nSearchDaype: 1\r\n")
        if repeat_minutes:
            f.write("RepeatSearch: 1\r\nRepeatMinutes: %d\r\n" % repeat_minutes)


def site_hosts(catalogs, world="2009"):
    hosts = set(FIXED_HOSTS)
    for name in os.listdir(catalogs):
        for row in rows(catalogs, name):
            for value in row.values():
                for scheme in ("http://", "https://"):
                    if value and value.startswith(scheme):
                        hosts.add(value[len(scheme):].split("/")[0].lower())
    if world != "2009":
        hosts = {h for h in hosts if not any(h == g or h.endswith("." + g) for g in GONE_TODAY)}
    return sorted(hosts)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sim", required=True)
    parser.add_argument("--exe", required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--world", choices=("2009", "2026"), default="2009",
                        help="the sites as they were in 2009 or as they are today")
    parser.add_argument("--soak", action="store_true",
                        help="also the catalogs, settings and search the soak starts from")
    parser.add_argument("--repeat-minutes", type=int, default=0,
                        help="with --soak: the search watched, repeating every so many minutes")
    parser.add_argument("--kijiji-pace-ms", type=int, default=None,
                        help="the pace the program keeps with Kijiji of today (its settings file, written "
                             "before the first run, holds it; the installation offer is then not made)")
    args = parser.parse_args()

    os.makedirs(args.folder, exist_ok=True)
    if args.kijiji_pace_ms is not None:
        with open(os.path.join(args.folder, "vemtrix.ini"), "w", newline="", encoding="latin-1") as f:
            f.write("KijijiPaceMs: %d\r\n" % args.kijiji_pace_ms)
    shutil.copy2(args.exe, os.path.join(args.folder, "Vemtrix.exe"))
    beside = os.path.dirname(os.path.abspath(args.folder))
    with tempfile.TemporaryDirectory() as catalogs:
        subprocess.run([sys.executable, args.sim, "--expect-catalogs", catalogs, "--world", args.world],
                       check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(beside, "sample.vem"), "w", newline="", encoding="latin-1") as f:
            # Today's world: two terms, so that every site is asked each city x section x term.
            f.write(sample_search(catalogs, "bike") if args.world == "2009" else
                    sample_search(catalogs, "bike, chair", "https://www.kijiji.ca/b-newfoundland/l9008"))
        with open(os.path.join(beside, "hosts.txt"), "w") as f:
            f.write("".join(host + "\n" for host in site_hosts(catalogs, args.world)))
    if args.soak:
        soak_folder(args.sim, args.folder, args.repeat_minutes)


if __name__ == "__main__":
    main()
