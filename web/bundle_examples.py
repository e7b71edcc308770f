"""Writes the bundled example sites as one script for the page: each input
data file's name, its text byte for byte, and the cloudiness its batch file
(sites.ini) gives it."""
import json
import pathlib
import sys

folder = pathlib.Path(sys.argv[1])
# sites.ini: groups of four lines, the input file, the report, the image and
# the cloudiness.
lines = [line.strip() for line in (folder / "sites.ini").read_text(encoding="latin-1").splitlines() if line.strip()]
cloud = {}
for i in range(0, len(lines) - 3, 4):
    cloud[lines[i].lstrip("\\/")] = lines[i + 3]
examples = []
for path in sorted(folder.glob("*.dat")):
    text = path.read_bytes().decode("latin-1")
    examples.append({"file": path.name, "cloud": cloud.get(path.name, "0.5"), "text": text})
sys.stdout.write("// The example sites bundled with Orvalis.\nwindow.ORVALIS_EXAMPLES = ")
sys.stdout.write(json.dumps(examples, indent=1))
sys.stdout.write(";\n")
