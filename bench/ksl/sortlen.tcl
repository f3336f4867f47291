# Bubble sort of 2000 numbers in an array, filled from a formula with a bitwise and (steps of
# 773 kept to eleven bits); 9 times over.
proc main {} {
    for {set r 1} {$r <= 9} {incr r} {
        for {set i 1} {$i <= 2000} {incr i} {
            set a($i) [expr {($i * 773 + $r) & 2047}]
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
