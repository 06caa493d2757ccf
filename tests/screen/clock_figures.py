"""Reads the text a big clock shows back from a screen grab, the way a person reads a
seven-segment display: the pixels of the clock's colour in its band fall apart into separate
segments and dots; segments side by side make one figure, whose lit segments give its digit;
one dot low down is a decimal point, two dots one above the other a colon.

The clock faces draw each segment as its own shape with a gap around it, and every digit lights
at least one of the two right-hand segments, so a figure's right edge is that of its cell. The
cell's width and the height of the figures are learnt once from a clock that shows a 0
(`FigureShape.learn`), as both clocks do at start-up.
"""

# Lit segments, named as usual: a top, b upper right, c lower right, d bottom, e lower left,
# f upper left, g middle.
DIGITS = {
    frozenset("abcdef"): "0",
    frozenset("bc"): "1",
    frozenset("abdeg"): "2",
    frozenset("abcdg"): "3",
    frozenset("bcfg"): "4",
    frozenset("acdfg"): "5",
    frozenset("acdefg"): "6",
    frozenset("abc"): "7",
    frozenset("abcf"): "7",
    frozenset("abcdefg"): "8",
    frozenset("abcdfg"): "9",
}
# A segment is at least this many times longer than it is thick; a dot is about round.
SEGMENT_ASPECT = 2.5


def blobs(rows, top):
    """Groups the runs of `rows` (row `top` first) into 8-connected shapes; each shape is its
    bounding box (left, top, right, bottom)."""
    parent = {}

    def find(key):
        while parent[key] != key:
            parent[key] = parent[parent[key]]
            key = parent[key]
        return key

    boxes = {}
    previous = []
    for offset, runs in enumerate(rows):
        y = top + offset
        current = []
        for first, last in runs:
            key = (y, first)
            parent[key] = key
            boxes[key] = [first, y, last, y]
            for other_first, other_last, other_key in previous:
                if other_first <= last + 1 and first <= other_last + 1:
                    a, b = find(key), find(other_key)
                    if a != b:
                        parent[b] = a
                        box, other = boxes[a], boxes.pop(b)
                        box[0], box[1] = min(box[0], other[0]), min(box[1], other[1])
                        box[2], box[3] = max(box[2], other[2]), max(box[3], other[3])
            current.append((first, last, key))
        previous = current
    return [tuple(box) for key, box in boxes.items() if find(key) == key]


def is_segment(box):
    width, height = box[2] - box[0] + 1, box[3] - box[1] + 1
    return max(width, height) >= SEGMENT_ASPECT * min(width, height)


def figure_groups(segments):
    """Segments that overlap side by side, left to right; each group is one figure."""
    groups, right = [], None
    for box in sorted(segments):
        if groups and box[0] <= right + 1:
            groups[-1].append(box)
            right = max(right, box[2])
        else:
            groups.append([box])
            right = box[2]
    return groups


class FigureShape:
    """Width of a figure's cell and the rows its segments span, counted from the band's top, so
    that one shape serves both clocks, whose bands are of one height."""

    def __init__(self, width, top, bottom):
        self.width, self.top, self.bottom = width, top, bottom

    @staticmethod
    def learn(rows, top):
        segments = [box for box in blobs(rows, top) if is_segment(box)]
        if not segments:
            return None
        groups = figure_groups(segments)
        width = max(max(b[2] for b in g) - min(b[0] for b in g) + 1 for g in groups)
        return FigureShape(width, min(b[1] for b in segments) - top,
                           max(b[3] for b in segments) - top)

    def digit(self, group, band_top):
        right = max(box[2] for box in group)
        left = right - self.width + 1
        middle_x = (left + right) / 2
        top, bottom = band_top + self.top, band_top + self.bottom
        height = bottom - top + 1
        middle_y = (top + bottom) / 2
        lit = set()
        for box in group:
            x, y = (box[0] + box[2]) / 2, (box[1] + box[3]) / 2
            if box[2] - box[0] > box[3] - box[1]:
                lit.add("a" if y < top + height / 4 else "d" if y > bottom - height / 4 else "g")
            elif x < middle_x:
                lit.add("f" if y < middle_y else "e")
            else:
                lit.add("b" if y < middle_y else "c")
        return DIGITS.get(frozenset(lit), "?")

    def read(self, rows, top):
        """The text shown by the shapes of `rows`: digits, "." and ":"; "?" for a figure or
        dot that is neither."""
        shapes = blobs(rows, top)
        segments = [box for box in shapes if is_segment(box)]
        dots = [box for box in shapes if not is_segment(box)]
        items = [(min(b[0] for b in group), self.digit(group, top))
                 for group in figure_groups(segments)]
        middle_y = top + (self.top + self.bottom) / 2
        dots.sort()
        while dots:
            dot = dots.pop(0)
            partner = next((d for d in dots if d[0] <= dot[2] and dot[0] <= d[2]), None)
            if partner is not None:
                dots.remove(partner)
                items.append((dot[0], ":"))
            else:
                items.append((dot[0], "." if (dot[1] + dot[3]) / 2 > middle_y else "?"))
        return "".join(text for _, text in sorted(items))
