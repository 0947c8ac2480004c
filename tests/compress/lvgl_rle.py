"""LVGL's run-length encoding as its description gives it, for the tests and the size table: a
control byte with bit 7 set, then (ctrl & 0x7F) literal units; with bit 7 clear, one unit repeated
ctrl times. Written apart from the tool's encoder and decoder."""


def rle_decode(stream, unit, size=None):
    """The stream's bytes; with `size`, the room LVGL decodes into, and its rules at the room's end:
    a literal is copied byte for byte up to the end, a run that would pass the end is written one
    unit short (the bytes it would have covered stay unwritten: the result is then short)."""
    out, at = bytearray(), 0
    while at < len(stream):
        ctrl = stream[at]
        at += 1
        count = ctrl & 0x7F
        if ctrl & 0x80:
            out += stream[at:at + count * unit]
            at += count * unit
        else:
            if size is not None and len(out) + count * unit > size:
                count -= 1
            out += stream[at:at + unit] * count
            at += unit
    return bytes(out if size is None else out[:size])


def greedy_rle_length(data, unit):
    """Bytes of the encoder converters usually have, over `data` padded to a whole unit: a run block
    while two or more equal units follow (up to 127), else a literal that grows until a run of two
    units appears (up to 127). A trailing partial unit ends in a literal, as LVGL needs it."""
    partial = len(data) % unit != 0
    data = data + bytes(-len(data) % unit)
    units = [data[i:i + unit] for i in range(0, len(data), unit)]
    n, length, i = len(units), 0, 0
    while i < n:
        run = 1
        while i + run < n and run < 127 and units[i + run] == units[i]:
            run += 1
        if partial and i + run == n:
            run -= 1
        if run >= 2:
            length += 1 + unit
            i += run
            continue
        literal = 1
        while i + literal < n and literal < 127 and not (
                i + literal + 1 < n and units[i + literal] == units[i + literal + 1]):
            literal += 1
        length += 1 + literal * unit
        i += literal
    return length
