# Makes a flame ready for a density comparison with flam3-render: the first flame of the file, a white
# palette, no density estimation, the given size with the same vertical extent, and the given quality.
# Usage: prepare_flame.py IN OUT WIDTH HEIGHT QUALITY
import sys
import xml.etree.ElementTree as ET

src, dst, width, height, quality = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
root = ET.parse(src).getroot()
flame = root if root.tag == "flame" else next(root.iter("flame"))
w, h = (float(v) for v in flame.get("size", "100 100").split())
flame.set("scale", repr(float(flame.get("scale", "50")) * height / h))
flame.set("size", "%d %d" % (width, height))
flame.set("estimator_radius", "0")
flame.set("quality", quality)
flame.set("supersample", "1")
for attribute in ("palette", "hue", "oversample"):
    flame.attrib.pop(attribute, None)
for tag in ("color", "palette", "colors"):
    for child in list(flame.findall(tag)):
        flame.remove(child)
for i in range(256):
    ET.SubElement(flame, "color", index=str(i), rgb="255 255 255")
out = ET.Element("flames")
out.append(flame)
ET.ElementTree(out).write(dst)
