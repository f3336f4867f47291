# A screen procedure: read a dozen fields of an order form, compute the lines, the discount and
# the tax, write the results, the label and the due date; 30000 times over. The fields hold
# texts, as a screen's fields do. The date is read by hand (the days from the civil calendar),
# as "clock scan" costs milliseconds a call.
proc days_from_civil {y m d} {
    if {$m <= 2} { incr y -1 }
    set era [expr {($y >= 0 ? $y : $y - 399) / 400}]
    set yoe [expr {$y - $era * 400}]
    set doy [expr {(153 * ($m + ($m > 2 ? -3 : 9)) + 2) / 5 + $d - 1}]
    set doe [expr {$yoe * 365 + $yoe / 4 - $yoe / 100 + $doy}]
    return [expr {$era * 146097 + $doe - 719468}]
}
proc main {} {
    array set f {
        qty1 3 qty2 12 qty3 1 qty4 7 price1 4.25 price2 0.80 price3 129.00 price4 2.15
        discount 5 taxrate 8.25 customer {Harbour Clinic} invoiced 12/25/2024 terms 30
        subtotal {} tax {} total {} label {} due {}
    }
    for {set r 1} {$r <= 30000} {incr r} {
        set sub [expr {$f(qty1) * $f(price1)}]
        set sub [expr {$sub + $f(qty2) * $f(price2)}]
        set sub [expr {$sub + $f(qty3) * $f(price3)}]
        set sub [expr {$sub + $f(qty4) * $f(price4)}]
        set f(subtotal) [format %.2f [expr {$sub - $sub * $f(discount) / 100.0}]]
        set f(tax) [format %.2f [expr {$f(subtotal) * $f(taxrate) / 100.0}]]
        set f(total) [format %.2f [expr {$f(subtotal) + $f(tax)}]]
        scan $f(invoiced) %d/%d/%d m d y
        set days [expr {[days_from_civil $y $m $d] + $f(terms)}]
        set f(due) [clock format [expr {$days * 86400 + 43200}] -format %m/%d/%Y -gmt 1]
        set f(label) "$f(customer) / $f(total)"
    }
    return "$f(subtotal) $f(tax) $f(total) {$f(label)} $f(due)"
}
puts [main]
