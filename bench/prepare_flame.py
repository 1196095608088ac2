# Makes a flame ready for a comparison with flam3-render: the first flame of the file, the given size with
# the same vertical extent, and the given quality; for density alone a white palette and no density
# estimation, with "colour" the file's own palette and density estimation.
# Usage: prepare_flame.py IN OUT WIDTH HEIGHT QUALITY [colour]
import sys
import xml.etree.ElementTree as ET

src, dst, width, height, quality = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
colour = len(sys.argv) > 6 and sys.argv[6] == "colour"
root = ET.parse(src).getroot()
flame = root if root.tag == "flame" else next(root.iter("flame"))
w, h = (float(v) for v in flame.get("size", "100 100").split())
flame.set("scale", repr(float(flame.get("scale", "50")) * height / h))
flame.set("size", "%d %d" % (width, height))
flame.set("quality", quality)
flame.set("supersample", "1")
flame.attrib.pop("oversample", None)
if not colour:
    flame.set("estimator_radius", "0")
    for attribute in ("palette", "hue"):
        flame.attrib.pop(attribute, None)
    for tag in ("color", "palette", "colors"):
        for child in list(flame.findall(tag)):
            flame.remove(child)
    for i in range(256):
        ET.SubElement(flame, "color", index=str(i), rgb="255 255 255")
out = ET.Element("flames")
out.append(flame)
ET.ElementTree(out).write(dst)
