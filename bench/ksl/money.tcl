# Money: 100000 line amounts of 0.01 to 9.99 with a 7% tax, each to two decimal places; the
# total in cents, four times over.
proc main {} {
    for {set r 1} {$r <= 4} {incr r} {
        set total 0
        set c 0
        for {set i 1} {$i <= 100000} {incr i} {
            incr c
            if {$c > 999} { set c 1 }
            set amount [format %.2f [expr {$c / 100.0}]]
            set tax [format %.2f [expr {$amount * 7 / 100}]]
            set total [format %.2f [expr {$total + $amount + $tax}]]
        }
    }
    return [expr {round($total * 100)}]
}
puts [main]
