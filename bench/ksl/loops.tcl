# Loops with arithmetic: a running sum over a counted loop, 800 times.
proc main {} {
    set total 0
    for {set r 1} {$r <= 800} {incr r} {
        set total 0
        for {set i 1} {$i <= 40000} {incr i} {
            set total [expr {$total + $i * 2 - 1}]
        }
    }
    return $total
}
puts [main]
