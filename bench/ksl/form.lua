-- A screen procedure: read a dozen fields of an order form, compute the lines, the discount and
-- the tax, write the results, the label and the due date; 30000 times over. The fields hold
-- texts, as a screen's fields do.
local f = {
    qty1 = "3", qty2 = "12", qty3 = "1", qty4 = "7",
    price1 = "4.25", price2 = "0.80", price3 = "129.00", price4 = "2.15",
    discount = "5", taxrate = "8.25", customer = "Harbour Clinic", invoiced = "12/25/2024",
    terms = "30", subtotal = "", tax = "", total = "", label = "", due = "",
}
for r = 1, 30000 do
    local sub = tonumber(f.qty1) * tonumber(f.price1)
    sub = sub + tonumber(f.qty2) * tonumber(f.price2)
    sub = sub + tonumber(f.qty3) * tonumber(f.price3)
    sub = sub + tonumber(f.qty4) * tonumber(f.price4)
    f.subtotal = string.format("%.2f", sub - sub * tonumber(f.discount) / 100)
    f.tax = string.format("%.2f", tonumber(f.subtotal) * tonumber(f.taxrate) / 100)
    f.total = string.format("%.2f", tonumber(f.subtotal) + tonumber(f.tax))
    local m, d, y = f.invoiced:match("(%d+)/(%d+)/(%d+)")
    local t = os.time { year = tonumber(y), month = tonumber(m), day = tonumber(d), hour = 12 }
    f.due = os.date("%m/%d/%Y", t + tonumber(f.terms) * 86400)
    f.label = f.customer .. " / " .. f.total
end
print(f.subtotal, f.tax, f.total, f.label, f.due)
