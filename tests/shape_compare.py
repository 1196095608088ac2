# Compares the shapes of two pictures (binary PGM, same size), independent of tone: the Spearman rank
# correlation of the pixel values over the pixels lit in either, and the share of those lit in both.
# Prints both figures.
import sys
def pgm(path):
    data = open(path, 'rb').read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return w, h, data[-w*h:]
w1, h1, a = pgm(sys.argv[1]); w2, h2, b = pgm(sys.argv[2])
assert (w1, h1) == (w2, h2)
lit = [i for i in range(len(a)) if a[i] or b[i]]
def ranks(v):
    order = sorted(range(len(v)), key=lambda i: v[i]); r = [0.0]*len(v); i = 0
    while i < len(order):
        j = i
        while j + 1 < len(order) and v[order[j+1]] == v[order[i]]: j += 1
        for k in range(i, j+1): r[order[k]] = (i + j) / 2.0
        i = j + 1
    return r
ra = ranks([a[i] for i in lit]); rb = ranks([b[i] for i in lit])
n = len(lit); ma = sum(ra)/n; mb = sum(rb)/n
cov = sum((x-ma)*(y-mb) for x, y in zip(ra, rb)); va = sum((x-ma)**2 for x in ra); vb = sum((y-mb)**2 for y in rb)
both = sum(1 for i in lit if a[i] and b[i])
print("%.3f %.3f" % (cov / (va*vb)**0.5, both / n))
