-- SPDX-License-Identifier: GPL-3.0-or-later
-- The busy scene of bench/busy_scene.json in the peer engine (LÖVE 11): the same pictures read from
-- the same files, placed and moved as the description says, letterboxed into the window as the
-- app's content area is. The masked group is drawn in one pass, its pieces clipped to the mask's
-- box and multiplied by the mask in a shader. What lies wholly outside the screen is not drawn.
--   love bench/peer FOLDER PRESENTS WIDTHxHEIGHT FRAME_FILE [unmasked]
-- With "unmasked" the mask is left out (for the scene check). FOLDER holds the pictures and scene.lua (bench/busy_files.py); after each present a line
-- "NUMBER NS PICTURE_QUADS DRAW_CALLS" goes to FRAME_FILE, and after PRESENTS presents it ends.

local scene, frameFile, presents, unmasked
local images = {}
local screen = {}
local particles, risers, sprites, masked = {}, {}, {}, {}
local maskShader

local maskCode = [[
uniform Image mask;
uniform vec2 maskCentre; // in screen pixels
uniform vec2 maskSize;
vec4 effect(vec4 colour, Image tex, vec2 uv, vec2 pixel) {
    vec2 m = (pixel - maskCentre) / maskSize + 0.5;
    float shows = (m.x < 0.0 || m.y < 0.0 || m.x > 1.0 || m.y > 1.0) ? 0.0 : Texel(mask, m).r;
    vec4 c = Texel(tex, uv) * colour;
    return vec4(c.rgb, c.a * shows);
}
]]

-- The n-th of a series: from + (n x step), taken modulo the modulo where there is one.
local function nth(series, n)
    if not series.modulo then return series.from + n * series.step end
    local along = (math.abs(series.step) * n) % series.modulo
    return series.from + (series.step < 0 and -along or along)
end

-- The folder is outside the game's own, so its files are read with Lua's io, not love.filesystem.
local function picture(name)
    if not images[name] then
        local file = assert(io.open(scene.folder .. "/" .. name .. ".png", "rb"))
        local bytes = file:read("*a")
        file:close()
        images[name] = love.graphics.newImage(love.filesystem.newFileData(bytes, name .. ".png"))
    end
    return images[name]
end

function love.load(args)
    local folder = args[1]
    presents = tonumber(args[2])
    frameFile = assert(io.open(args[4], "w"))
    unmasked = args[5] == "unmasked"
    scene = assert(loadfile(folder .. "/scene.lua"))()
    scene.folder = folder

    -- The content area fitted into the window, the spare width or height left as margins.
    local w, h = love.graphics.getPixelDimensions()
    screen.scale = math.min(w / scene.content[1], h / scene.content[2])
    screen.originX = -(w / screen.scale - scene.content[1]) / 2
    screen.originY = -(h / screen.scale - scene.content[2]) / 2
    screen.width, screen.height = w / screen.scale, h / screen.scale

    local p, r = scene.particles, scene.risers
    for i = 0, p.count - 1 do
        particles[#particles + 1] = {x = nth(p.x, i), y = nth(p.y, i), rotation = 0, alpha = 1}
    end
    for i = 0, r.count - 1 do
        risers[#risers + 1] = {x = nth(r.x, i), y = nth(r.y, i)}
    end
    local s = scene.sprites
    local sheet = picture(s.sheet)
    local factor = sheet:getPixelWidth() / s.contentWidth
    s.quads = {}
    for f = 0, s.frames.count - 1 do
        local x, y = (f % s.frames.columns) * s.frames.size, math.floor(f / s.frames.columns) * s.frames.size
        s.quads[f + 1] = love.graphics.newQuad(x * factor, y * factor, s.frames.size * factor,
            s.frames.size * factor, sheet:getPixelWidth(), sheet:getPixelHeight())
    end
    for _, at in ipairs(s.at) do
        sprites[#sprites + 1] = {x = at.x, y = at.y, xScale = at.xScale, frame = 1}
    end
    picture(scene.masked.mask):setFilter("nearest", "nearest")
    masked.scale = 1
    maskShader = love.graphics.newShader(maskCode)
end

-- The motions the description names, frame by frame.
local function step(frame)
    local p, r, s = scene.particles, scene.risers, scene.sprites
    for i, q in ipairs(particles) do
        q.rotation = frame * p.degreesPerFrame + (i - 1) * p.degreesApart
        q.alpha = 0.5 + 0.5 * math.sin(frame * 0.1 + (i - 1))
    end
    for _, q in ipairs(risers) do
        q.y = q.y < r.wrapBelow and r.wrapTo or q.y - r.risePerFrame
    end
    for _, q in ipairs(sprites) do
        q.frame = 1 + math.floor(frame / s.framesPerStep) % s.frames.count
    end
    masked.scale = 0.8 + 0.3 * math.sin(frame * 0.05)
end

local quads = 0
-- A picture of `width` x `height` points centred at (x, y), unless its box lies wholly off the
-- screen (a turned one's box is that of its corners).
local function draw(image, quad, x, y, width, height, degrees, xScale)
    local radians = math.rad(degrees or 0)
    local c, s = math.abs(math.cos(radians)), math.abs(math.sin(radians))
    local halfW, halfH = (width * c + height * s) / 2, (width * s + height * c) / 2
    if x + halfW <= screen.originX or x - halfW >= screen.originX + screen.width or
        y + halfH <= screen.originY or y - halfH >= screen.originY + screen.height then
        return
    end
    local pw, ph
    if quad then
        local _, _, qw, qh = quad:getViewport()
        pw, ph = qw, qh
        love.graphics.draw(image, quad, x, y, radians, (xScale or 1) * width / pw, height / ph, pw / 2, ph / 2)
    else
        pw, ph = image:getPixelWidth(), image:getPixelHeight()
        love.graphics.draw(image, x, y, radians, (xScale or 1) * width / pw, height / ph, pw / 2, ph / 2)
    end
    quads = quads + 1
end

local function drawScene()
    love.graphics.clear(0, 0, 0, 1)
    love.graphics.origin()
    love.graphics.scale(screen.scale)
    love.graphics.translate(-screen.originX, -screen.originY)
    local b, p, r, s, m = scene.background, scene.particles, scene.risers, scene.sprites, scene.masked
    love.graphics.setColor(1, 1, 1, 1)
    draw(picture(b.picture), nil, b.x, b.y, b.width, b.height)
    for _, q in ipairs(particles) do
        love.graphics.setColor(1, 1, 1, q.alpha)
        draw(picture(p.picture), nil, q.x, q.y, p.size, p.size, q.rotation)
    end
    love.graphics.setColor(1, 1, 1, 1)
    for _, q in ipairs(risers) do
        draw(picture(r.picture), nil, q.x, q.y, r.size, r.size)
    end
    for _, q in ipairs(sprites) do
        draw(picture(s.sheet), s.quads[q.frame], q.x, q.y, s.frames.size, s.frames.size, 0, q.xScale)
    end
    -- The mask: one mask pixel a point at scale 1, centred on the group's origin; nothing shows
    -- outside it, so the pieces are clipped to its box on the screen.
    if unmasked then
        for _, at in ipairs(m.pieces) do
            draw(picture(m.picture), nil, m.x + at[1], m.y + at[2], m.size, m.size)
        end
        return
    end
    local mask = picture(m.mask)
    local size = mask:getPixelWidth() * masked.scale * screen.scale
    local cx, cy = (m.x - screen.originX) * screen.scale, (m.y - screen.originY) * screen.scale
    local x0, y0 = math.max(0, math.floor(cx - size / 2)), math.max(0, math.floor(cy - size / 2))
    local w, h = love.graphics.getPixelDimensions()
    local x1, y1 = math.min(w, math.ceil(cx + size / 2)), math.min(h, math.ceil(cy + size / 2))
    if x1 > x0 and y1 > y0 then
        love.graphics.setScissor(x0, y0, x1 - x0, y1 - y0)
        maskShader:send("mask", mask)
        maskShader:send("maskCentre", {cx, cy})
        maskShader:send("maskSize", {size, mask:getPixelHeight() * masked.scale * screen.scale})
        love.graphics.setShader(maskShader)
        for _, at in ipairs(m.pieces) do
            draw(picture(m.picture), nil, m.x + at[1], m.y + at[2], m.size, m.size)
        end
        love.graphics.setShader()
        love.graphics.setScissor()
    end
end

-- The same loop as the other program's: sleep to the next 60 Hz beat, keeping an even beat (and
-- starting afresh after a long stall), then input, the scene's step, the drawing and the present.
function love.run()
    love.load(love.arg.parseGameArguments(arg), arg)
    local beat = 1 / 60
    local last = love.timer.getTime()
    local frame = 0
    return function()
        local due = last + beat
        local now = love.timer.getTime()
        if now < due then
            love.timer.sleep(math.floor((due - now) * 1000) / 1000)
            now = love.timer.getTime()
        end
        last = (now - due > beat) and now or due
        love.event.pump()
        for name in love.event.poll() do
            if name == "quit" then return 0 end
        end
        step(frame)
        quads = 0
        drawScene()
        local draws = love.graphics.getStats().drawcalls
        love.graphics.present()
        frame = frame + 1
        frameFile:write(string.format("%d %d %d %d\n", frame, math.floor(love.timer.getTime() * 1e9), quads, draws))
        frameFile:flush()
        if frame >= presents then return 0 end
    end
end
