-- Loops with arithmetic: a running sum over a counted loop, 800 times.
local total = 0
for r = 1, 800 do
    total = 0
    for i = 1, 40000 do
        total = total + i * 2 - 1
    end
end
print(total)
