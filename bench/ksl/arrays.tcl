# Array access: fill 1000 elements, then sum them 50 times; all of it 500 times over.
proc main {} {
    set total 0
    for {set r 1} {$r <= 500} {incr r} {
        for {set i 1} {$i <= 1000} {incr i} { set a($i) [expr {$i + 7}] }
        set total 0
        for {set k 1} {$k <= 50} {incr k} {
            for {set i 1} {$i <= 1000} {incr i} { set total [expr {$total + $a($i)}] }
        }
    }
    return $total
}
puts [main]
