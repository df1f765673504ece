#!/usr/bin/awk -f
# Prints the benchmark table from rows of
#   figure|unit|ours|baseline|direction|ratio budget|absolute budget|ratio goal|absolute goal
# and exits 1 when a figure misses its budget.
BEGIN { FS = "|"; failed = 0 }

function within(value, bound, dir) {
    return dir == "higher" ? value >= bound : value <= bound
}
function sign(dir) { return dir == "higher" ? ">=" : "<=" }
function bounds(ratio, absolute, unit, dir,    text) {
    text = ""
    if (ratio != "-") text = sign(dir) " " ratio "x"
    if (absolute != "-") text = text (text == "" ? "" : ", ") sign(dir) " " absolute " " unit
    return text
}
function meets(ours, ratio, ratioBound, absolute, dir) {
    if (ours == "nan") return 0
    if (ratioBound != "-" && (ratio == "" || !within(ratio, ratioBound, dir))) return 0
    if (absolute != "-" && !within(ours, absolute, dir)) return 0
    return 1
}

{
    figure = $1; unit = $2; ours = $3; base = $4; dir = $5
    ratio = (base != "-" && base != "nan" && base + 0 > 0 && ours != "nan") ? ours / base : ""
    budget = bounds($6, $7, unit, dir)
    goal = bounds($8, $9, unit, dir)
    result = "FAIL"
    if (meets(ours, ratio, $6, $7, dir))
        result = meets(ours, ratio, $8, $9, dir) ? "pass (goal)" : "pass"
    if (result == "FAIL") failed = 1
    n++
    row[n, 1] = figure
    row[n, 2] = ours " " unit
    row[n, 3] = base == "-" ? "-" : base " " unit
    row[n, 4] = ratio == "" ? "-" : sprintf("%.2fx", ratio)
    row[n, 5] = budget
    row[n, 6] = goal
    row[n, 7] = result
}

END {
    split("figure|ours|baseline|ratio|budget|goal|result", head, "|")
    for (c = 1; c <= 7; c++) width[c] = length(head[c])
    for (r = 1; r <= n; r++)
        for (c = 1; c <= 7; c++)
            if (length(row[r, c]) > width[c]) width[c] = length(row[r, c])
    line = ""
    for (c = 1; c <= 7; c++) line = line sprintf("| %-" width[c] "s ", head[c])
    print line "|"
    line = ""
    for (c = 1; c <= 7; c++) { dash = sprintf("%" width[c] "s", ""); gsub(/ /, "-", dash); line = line "|-" dash "-" }
    print line "|"
    for (r = 1; r <= n; r++) {
        line = ""
        for (c = 1; c <= 7; c++) line = line sprintf("| %-" width[c] "s ", row[r, c])
        print line "|"
    }
    exit failed
}
