# Loops with arithmetic: a sum of remainders over a counted loop.
proc main {} {
    set total 0
    for {set i 1} {$i <= 200000} {incr i} {
        set total [expr {$total + ($i * $i) % 7}]
    }
    return $total
}
puts [main]
