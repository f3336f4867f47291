-- Texts: join 60 pieces into one text, then scan it for a piece; 15000 times over.
local n = 0
for r = 1, 15000 do
    local s = ""
    for i = 1, 60 do
        s = s .. "k" .. i .. ";"
    end
    for p = 1, #s - 3 do
        if string.sub(s, p, p + 3) == "k57;" then
            n = n + p
            break
        end
    end
end
print(n)
