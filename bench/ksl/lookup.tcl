# A linear scan of 10000 names held in an array: 500 lookups, 20 times over.
proc main {} {
    for {set i 1} {$i <= 10000} {incr i} { set names($i) "name$i" }
    set n 0
    for {set r 1} {$r <= 20} {incr r} {
        for {set k 1} {$k <= 500} {incr k} {
            set name "name[expr {$k * 20}]"
            for {set i 1} {$i <= 10000} {incr i} {
                if {$names($i) eq $name} {
                    incr n $i
                    break
                }
            }
        }
    }
    return $n
}
puts [main]
