# Bubble sort of 2000 numbers held in an array, shuffled by steps of 773; 9 times over.
proc main {} {
    for {set r 1} {$r <= 9} {incr r} {
        set x 0
        for {set i 1} {$i <= 2000} {incr i} {
            incr x 773
            if {$x > 2000} { incr x -2000 }
            set a($i) $x
        }
        for {set i 2000} {$i > 1} {incr i -1} {
            for {set j 1} {$j < $i} {incr j} {
                set k [expr {$j + 1}]
                if {$a($j) > $a($k)} {
                    set t $a($j)
                    set a($j) $a($k)
                    set a($k) $t
                }
            }
        }
    }
    return [expr {$a(1) * 10000 + $a(2000)}]
}
puts [main]
