-- Money: 100000 line amounts of 0.01 to 9.99 with a 7% tax, each to two decimal places; the
-- total in cents, four times over.
local function cents(x) return tonumber(string.format("%.2f", x)) end
local total
for r = 1, 4 do
    total = 0
    local c = 0
    for i = 1, 100000 do
        c = c + 1
        if c > 999 then c = 1 end
        local amount = cents(c / 100)
        local tax = cents(amount * 7 / 100)
        total = cents(total + amount + tax)
    end
end
print(math.floor(total * 100 + 0.5))
