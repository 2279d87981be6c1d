"""A FAT12, FAT16 or FAT32 card image as the pulled-card harness reads it, independently of the
library and of the kernel: the geometry its boot sector gives, the chains of the first (or any)
FAT, and the directory entries of a folder. Only what the harness needs to say which sector holds
what, whether a sector can be seen by a reader, and how many clusters and free entries a folder
has."""

import struct

SECTOR = 512
DIRENT = 32


class Geometry:
    """The layout of the card image's bytes, from its boot sector."""

    def __init__(self, image):
        (self.bytes_per_sector, self.per_cluster, self.reserved, self.fats, self.root_entries,
         total16, _, fat16) = struct.unpack_from("<HBHBHHBH", image, 11)
        total32, = struct.unpack_from("<I", image, 32)
        self.valid = self.bytes_per_sector == SECTOR and self.per_cluster > 0 and self.fats > 0
        if fat16 == 0:
            self.fat_size, = struct.unpack_from("<I", image, 36)
            self.root_cluster, = struct.unpack_from("<I", image, 44)
        else:
            self.fat_size, self.root_cluster = fat16, 0
        self.valid = self.valid and self.fat_size > 0
        total = total16 or total32
        self.root_start = self.reserved + self.fats * self.fat_size
        self.data_start = self.root_start + (self.root_entries * DIRENT + SECTOR - 1) // SECTOR
        self.clusters = (total - self.data_start) // self.per_cluster if self.valid else 0
        # The type follows from the count of clusters alone, as the FAT format defines it.
        self.bits = 12 if self.clusters < 4085 else 16 if self.clusters < 65525 else 32
        self.end = {12: 0xFF8, 16: 0xFFF8, 32: 0x0FFFFFF8}[self.bits]
        self.cluster_bytes = self.per_cluster * SECTOR

    def entry(self, image, cluster, number=0):
        """The FAT entry of a cluster in FAT number (0 the first)."""
        base = (self.reserved + number * self.fat_size) * SECTOR
        if self.bits == 16:
            return struct.unpack_from("<H", image, base + 2 * cluster)[0]
        if self.bits == 32:
            return struct.unpack_from("<I", image, base + 4 * cluster)[0] & 0x0FFFFFFF
        pair = struct.unpack_from("<H", image, base + cluster * 3 // 2)[0]
        return pair >> 4 if cluster & 1 else pair & 0xFFF

    def fat_sectors_of(self, cluster):
        """The sectors (counted from the start of a FAT) that hold the cluster's entry: two where a
        FAT12 entry straddles a sector's end."""
        first = cluster * self.bits // 8
        last = (cluster * self.bits + self.bits - 1) // 8
        return sorted({first // SECTOR, last // SECTOR})

    def clusters_in_fat_sector(self, offset):
        """The first and last cluster whose entries lie (partly) in the FAT sector at offset."""
        first = offset * SECTOR * 8 // self.bits
        last = ((offset + 1) * SECTOR * 8 - 1) // self.bits
        return first, last

    def chain(self, image, start, number=0):
        clusters, c = [], start
        seen = set()
        while 2 <= c < self.end and c < self.clusters + 2 and c not in seen:
            seen.add(c)
            clusters.append(c)
            c = self.entry(image, c, number)
        return clusters

    def sectors_of(self, clusters):
        return [self.data_start + (c - 2) * self.per_cluster + k for c in clusters for k in range(self.per_cluster)]

    def cluster_of(self, sector):
        return (sector - self.data_start) // self.per_cluster + 2 if sector >= self.data_start else None

    def root_sectors(self, image, number=0):
        if self.bits == 32:
            return self.sectors_of(self.chain(image, self.root_cluster, number))
        return list(range(self.root_start, self.data_start))

    def describe_fat(self, sector):
        """Which FAT and clusters a sector of the FAT region holds."""
        number, offset = divmod(sector - self.reserved, self.fat_size)
        first, last = self.clusters_in_fat_sector(offset)
        return "FAT %d (clusters %d-%d)" % (number + 1, first, last)


class Entry:
    def __init__(self, name, attributes, start, size, sector, offset, long_name="", slot=None, long_slots=0):
        self.name = name
        self.long_name = long_name
        self.attributes = attributes
        self.start = start
        self.size = size
        self.sector = sector
        self.offset = offset
        self.slot = slot              # the short entry's place among the folder's 32-byte slots
        self.long_slots = long_slots  # the long-name slots right in front of it

    def is_folder(self):
        return bool(self.attributes & 0x10)

    def slots(self):
        """The places of every slot the name takes: its long-name slots, then its short entry."""
        return list(range(self.slot - self.long_slots, self.slot + 1))


def entries_in(image, geometry, sectors):
    """The live short entries of the directory sectors, up to the end mark, each with the long
    name the entries before it give (unchecked: enough to tell our hidden files); deleted entries
    and the volume label skipped."""
    found = []
    parts = []
    for number, s in enumerate(sectors):
        block = image[s * SECTOR:(s + 1) * SECTOR]
        for at in range(0, SECTOR, DIRENT):
            first = block[at]
            if first == 0:
                return found
            if first == 0xE5:
                parts = []
                continue
            if block[at + 11] == 0x0F:
                if first & 0x40:
                    parts = []
                raw = block[at + 1:at + 11] + block[at + 14:at + 26] + block[at + 28:at + 32]
                parts.insert(0, raw.decode("utf-16-le", "replace").split("\0")[0])
                continue
            long_name, long_slots, parts = "".join(parts), len(parts), []
            if block[at + 11] & 0x08:
                continue
            base = block[at:at + 8].decode("latin-1").rstrip()
            extension = block[at + 8:at + 11].decode("latin-1").rstrip()
            name = base + ("." + extension if extension else "")
            start = struct.unpack_from("<H", block, at + 26)[0]
            if geometry.bits == 32:
                start |= struct.unpack_from("<H", block, at + 20)[0] << 16
            size = struct.unpack_from("<I", block, at + 28)[0]
            found.append(Entry(name, block[at + 11], start, size, s, at, long_name,
                               number * (SECTOR // DIRENT) + at // DIRENT, long_slots))
    return found


def straddles(slots, geometry):
    """Whether a name's slots (places among its folder's slots) lie in two directory sectors of
    one cluster: the kernel may put the one sector on the card without the other, and a card check
    does not join them."""
    per_sector, per_cluster = SECTOR // DIRENT, geometry.cluster_bytes // DIRENT
    return slots[0] // per_sector != slots[-1] // per_sector and slots[0] // per_cluster == slots[-1] // per_cluster


def slots_used(image, sectors):
    """How many 32-byte slots of the directory sectors are taken before the end mark (live, long
    name and deleted alike: a new entry goes past them all only where none is free), and how many
    the sectors hold."""
    used = 0
    for s in sectors:
        block = image[s * SECTOR:(s + 1) * SECTOR]
        for at in range(0, SECTOR, DIRENT):
            if block[at] == 0:
                return used, len(sectors) * SECTOR // DIRENT
            used += 1
    return used, len(sectors) * SECTOR // DIRENT


def folder_chain(image, geometry, path, number=0):
    """The clusters of the folder at path ("A/B/C", 8.3 names), through FAT number; None when a
    part of the path is not found."""
    sectors = geometry.root_sectors(image, number)
    clusters = None
    for part in path.split("/"):
        match = [e for e in entries_in(image, geometry, sectors) if e.name == part and e.is_folder()]
        if not match:
            return None
        clusters = geometry.chain(image, match[0].start, number)
        sectors = geometry.sectors_of(clusters)
    return clusters


def file_entry(image, geometry, path):
    """The directory entry of the file at path (8.3 names), or None."""
    folder, _, name = path.rpartition("/")
    clusters = folder_chain(image, geometry, folder) if folder else None
    sectors = geometry.sectors_of(clusters) if clusters else geometry.root_sectors(image)
    match = [e for e in entries_in(image, geometry, sectors) if e.name == name]
    return match[0] if match else None


def free_clusters(image, geometry):
    return sum(1 for c in range(2, geometry.clusters + 2) if geometry.entry(image, c) == 0)


def free_in_front(image, sectors, name):
    """How many free (deleted) entries of the directory sectors lie in front of the short entry of
    name; None when there is no such entry."""
    free = 0
    for s in sectors:
        block = image[s * SECTOR:(s + 1) * SECTOR]
        for at in range(0, SECTOR, DIRENT):
            if block[at] == 0:
                return None
            if block[at] == 0xE5:
                free += 1
            elif block[at + 11] != 0x0F and block[at:at + 11] == _short_field(name):
                return free
    return None


def _short_field(name):
    base, _, extension = name.partition(".")
    return (base.ljust(8) + extension.ljust(3)).encode("latin-1")
