"""What the card tests that boot user-mode Linux on the rich card share: the skip or failure for a
missing need, mtools run quietly, and the card image made of the rich device folder."""

import os
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
MAKE_DEVICE_FOLDER = os.path.join(HERE, "..", "General", "Tools", "make_device_folder.py")
SONG = "CORVAN/QX0/SONG0001.QX0"


def need_missing(reason):
    if os.environ.get("QX_TESTS_MUST_RUN"):
        print("missing in a run that has every need of the tests (QX_TESTS_MUST_RUN): " + reason)
        sys.exit(1)
    print("skipped: " + reason)
    sys.exit(77)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, env=dict(os.environ, MTOOLS_SKIP_CHECK="1"),
                          **kwargs)


def check_needs(uml_run, tools):
    """Skips (or fails, where every need must be there) when a tool or the kernel is missing; a
    kernel that is there but does not boot or mount is a failure, never a skip."""
    for tool in tools:
        if shutil.which(tool) is None:
            need_missing(tool + " (dosfstools, mtools)")
    check = subprocess.run([sys.executable, uml_run, "--check"], capture_output=True, text=True)
    if check.returncode not in (0, 77):
        print("FAILED: " + check.stderr.strip())
        sys.exit(1)
    if check.returncode != 0:
        need_missing("the kernel's FAT driver under user-mode Linux: " + check.stderr.strip())


def make_rich_card(work, extra=()):
    """A FAT16 card image of the rich device folder, with extra files (name in the song folder,
    file to copy) put there by mtools; the image and the song folder it was made of."""
    device = os.path.join(work, "device")
    subprocess.run([sys.executable, MAKE_DEVICE_FOLDER, device, "--rich"], check=True)
    image = os.path.join(work, "card.img")
    run(["mkfs.vfat", "-F", "16", "-n", "QXCARD", "-C", image, "32768"], check=True)
    run(["mcopy", "-s", "-i", image, os.path.join(device, "CORVAN"), "::/"], check=True)
    for name, source in extra:
        run(["mcopy", "-i", image, source, "::/%s/%s" % (SONG, name)], check=True)
    return image, os.path.join(device, SONG)
